#include "readers/variant_calls.hpp"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "common/report.hpp"
#include "common/spelling.hpp"
#include "readers/allele_frequencies.hpp"
#include "readers/callable_regions.hpp"
#include "readers/coordinates.hpp"
#include "readers/sample_columns.hpp"

#ifdef TARNWICK_HAVE_HTSLIB
#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>
#endif

namespace tarnwick_inference {

#ifdef TARNWICK_HAVE_HTSLIB

namespace {

// Runs gathered before next() hands a batch over.
constexpr size_t kBatchRuns = 4096;
// BGZF blocks decompressed ahead of the parsing by this many threads.
constexpr int kDecompressionThreads = 2;

// The value of width T at element p, widened to int32 with htslib's codes
// for a missing value and the end of a shorter vector carried over.
template <typename T>
std::int32_t widened(const std::uint8_t *at, int p, T vectorEnd, T missing) {
    T v;
    std::memcpy(&v, at + sizeof(T) * static_cast<std::size_t>(p), sizeof v);
    return v == vectorEnd ? bcf_int32_vector_end : v == missing ? bcf_int32_missing : v;
}

// Allele p of sample i's call as bcf_get_genotypes gives it (an int32 with
// htslib's codes for a missing allele and the end of a shorter call), read
// in place from the record's GT field of any integer width.
std::int32_t genotypeAt(const bcf_fmt_t &gt, int i, int p) {
    const std::uint8_t *at = gt.p + static_cast<std::size_t>(i) * static_cast<std::size_t>(gt.size);
    switch (gt.type) {
        case BCF_BT_INT8:
            return widened<std::int8_t>(at, p, bcf_int8_vector_end, bcf_int8_missing);
        case BCF_BT_INT16:
            return widened<std::int16_t>(at, p, bcf_int16_vector_end, bcf_int16_missing);
        case BCF_BT_INT32:
            return widened<std::int32_t>(at, p, bcf_int32_vector_end, bcf_int32_missing);
        default:
            return bcf_int32_missing;
    }
}

// Returns 0, meaning unknown, for anything but a regular file, as progress lines expect.
std::uint64_t fileSize(const std::string &path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// The stand-ins of a gVCF for "any allele not seen": a record whose only
// alternatives they are asserts the reference over its whole span.
bool isUnseenAllele(const char *allele) {
    return std::strcmp(allele, "<*>") == 0 || std::strcmp(allele, "<NON_REF>") == 0;
}

bool isSymbolic(const char *allele) {
    return allele[0] == '<' || allele[0] == '*' || std::strpbrk(allele, "[]") != nullptr;
}

// Accepts either case. Other single letters such as N fail here and make a called allele Ambiguous
// in classify().
bool isBase(char c) {
    switch (c) {
        case 'A':
        case 'C':
        case 'G':
        case 'T':
        case 'a':
        case 'c':
        case 'g':
        case 't':
            return true;
        default:
            return false;
    }
}

// htslib objects have to be released by the library's own functions, so each unique_ptr below gets
// a matching deleter.
struct FileCloser {
    void operator()(htsFile *file) const { hts_close(file); }
};
struct HeaderFree {
    void operator()(bcf_hdr_t *header) const { bcf_hdr_destroy(header); }
};
struct RecordFree {
    void operator()(bcf1_t *record) const { bcf_destroy(record); }
};
struct IndexFree {
    void operator()(hts_idx_t *index) const { hts_idx_destroy(index); }
};
struct TabixFree {
    void operator()(tbx_t *index) const { tbx_destroy(index); }
};
struct IteratorFree {
    void operator()(hts_itr_t *iterator) const { hts_itr_destroy(iterator); }
};

class VariantCallReader : public RunReader {
public:
    // Reads options.path, or `opened` (standard input) when given.
    VariantCallReader(const ReaderOptions &options, htsFile *opened);
    ~VariantCallReader() override {
        std::free(depths_);
        std::free(qualities_);
        ks_free(&line_);
    }

    bool next(RunBatch &batch) override;
    std::array<std::string, 3> names() const override { return names_; }
    std::uint64_t bytesRead() const override;
    std::uint64_t bytesTotal() const override { return bytesTotal_; }
    bool invariantSitesKnown() const override { return hasCallable_ || sawReferenceRecord_; }
    std::string notice() const override;

private:
    void refuseTruncatedCompression();
    void mapSamples(const ReaderOptions &options);
    void setGenotypeFilters(const ReaderOptions &options);
    void markFailingCalls(int samples);
    void openRegion(const std::string &text);
    int countDeclaredContigs() const;
    std::string locateIndex() const;
    void checkIndex(const std::string &indexPath);
    void checkCallableChromosomes();
    bool readRecord();
    void checkColumns(const kstring_t &line) const;
    std::int64_t contigLength(int rid) const;
    bool regionChromosomeHasRecords();
    void finishInput();
    std::string place() const;

    void startChromosome(const std::string &name, RunBatch &batch);
    void finishChromosome(RunBatch &batch);
    void takeRecord(RunBatch &batch);
    void takeUnplaced(RunBatch &batch);
    SiteRun classify();
    void offer(const SiteRun &run, RunBatch &batch);
    void flushPending(RunBatch &batch);
    void put(const SiteRun &run, RunBatch &batch);
    void fill(std::int64_t from, std::int64_t to, RunBatch &batch);
    template <typename Piece>
    void pieces(std::int64_t start, std::int64_t end, Piece &&piece);
    static void append(RunBatch &batch, std::int64_t start, std::int64_t end, const SiteRun &like);

    std::string path_;
    std::string label_;  // "'path'"
    std::array<std::string, 3> names_;
    std::unique_ptr<htsFile, FileCloser> file_;
    std::unique_ptr<bcf_hdr_t, HeaderFree> header_;
    std::unique_ptr<bcf1_t, RecordFree> record_;
    std::unique_ptr<hts_idx_t, IndexFree> index_;
    std::unique_ptr<tbx_t, TabixFree> tabix_;
    std::unique_ptr<hts_itr_t, IteratorFree> iterator_;
    bool isBcf_ = false;
    bool isText_ = false;
    bool keepFiltered_ = false;
    bool piped_ = false;
    // Contigs the header declares before any record (htslib adds the
    // others as records name them), and the columns a text record has.
    int declaredContigs_ = 0;
    int columnsExpected_ = 8;
    std::string indexPath_;
    std::vector<std::string> undeclared_;
    std::vector<std::string> uncovered_;
    std::vector<std::string> clipped_;
    bool subsetSamples_ = false;
    std::uint64_t bytesTotal_ = 0;
    std::string notice_;

    // Species (0, 1, 2) of each sample htslib keeps, -1 for the others.
    std::vector<int> speciesOfSample_;
    int passFilter_ = 0;
    // Genotype filters: FORMAT/MIN_DP (else DP) and GQ of each sample.
    int minDepth_ = 0;
    int minGq_ = 0;
    bool hasDepth_ = false;
    bool hasMinDepth_ = false;
    bool hasGq_ = false;
    std::int32_t *depths_ = nullptr;
    int depthCapacity_ = 0;
    std::int32_t *qualities_ = nullptr;
    int qualityCapacity_ = 0;
    std::vector<char> failsFilters_;          // per kept sample, this record
    std::vector<std::string> leftOut_;        // samples of the sheet the calls lack
    std::vector<std::int64_t> alleleCounts_;  // 3 rows of the record's alleles
    std::vector<int> sameAllele_;             // each allele's first equal allele
    kstring_t line_ = KS_INITIALIZE;

    std::optional<Interval> region_;
    bool regionSeen_ = false;
    bool regionInHeader_ = false;
    bool regionIndexed_ = false;  // the index has records on the region's chromosome

    bool hasCallable_ = false;
    CallableRegions callable_;
    const std::vector<CallableSpan> *callableHere_ = nullptr;
    size_t callableCursor_ = 0;

    // The reading.
    bool haveRecord_ = false;
    bool atEnd_ = false;
    bool chromosomeOpen_ = false;
    int currentRid_ = -1;
    std::string chromosome_;
    std::int64_t locus_ = -1;
    std::vector<bool> ridSeen_;
    std::map<std::string, bool> nameSeen_;
    std::int64_t lastPosition_ = -1;
    std::int64_t emittedEnd_ = 0;
    std::optional<SiteRun> pending_;
    bool sawReferenceRecord_ = false;
    bool anyRecord_ = false;
    bool finished_ = false;
};

VariantCallReader::VariantCallReader(const ReaderOptions &options, htsFile *opened)
    : path_(options.path),
      label_(opened != nullptr ? "standard input" : "'" + options.path + "'"),
      keepFiltered_(options.keepFiltered),
      piped_(opened != nullptr) {
    hts_set_log_level(HTS_LOG_OFF);
    file_.reset(opened != nullptr ? opened : hts_open(path_.c_str(), "r"));
    if (!file_) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot open " + label_);
    }
    const htsFormat *format = hts_get_format(file_.get());
    if (format->format != vcf && format->format != bcf) {
        throw badData(label_ + " is not VCF or BCF");
    }
    isBcf_ = format->format == bcf;
    isText_ = format->format == vcf;
    refuseTruncatedCompression();
    header_.reset(bcf_hdr_read(file_.get()));
    if (!header_) {
        throw badData(label_ + ": the header cannot be read (not VCF or BCF, or corrupt)");
    }
    // Threads decompress the records ahead of a file (started once the
    // header is read: htslib 1.16 leaks a block of its pool when the header
    // fails under them); a stream is read by one, which tells at its end
    // whether the last block read was the end block.
    if (format->compression == bgzf && !piped_) {
        hts_set_threads(file_.get(), kDecompressionThreads);
    }
    declaredContigs_ = countDeclaredContigs();
    const int allSamples = bcf_hdr_nsamples(header_.get());
    columnsExpected_ = allSamples > 0 ? 9 + allSamples : 8;
    bytesTotal_ = fileSize(path_);
    passFilter_ = bcf_hdr_id2int(header_.get(), BCF_DT_ID, "PASS");
    mapSamples(options);
    setGenotypeFilters(options);
    record_.reset(bcf_init());
    if (!options.callable.empty()) {
        callable_ = readCallableRegions(options.callable);
        hasCallable_ = true;
        checkCallableChromosomes();
    }
    if (!options.region.empty()) {
        if (piped_) {
            throw badArgument(namedWith(Argument::Region, options.region) +
                              " is read through the index of a file, and standard input has "
                              "none: select the region where the calls come from (bcftools view "
                              "-r), or give the file");
        }
        openRegion(options.region);
    }
}

// A BGZF file ends with an empty block; without it the file was cut short
// (an interrupted copy), most often at a block boundary, where every block
// read is whole and nothing else shows the loss.
void VariantCallReader::refuseTruncatedCompression() {
    if (hts_get_format(file_.get())->compression != bgzf) {
        return;
    }
    if (!piped_ && bgzf_check_EOF(file_->fp.bgzf) == 0) {
        throw badData(label_ +
                      " ends without the BGZF end-of-file block: the file is truncated (an "
                      "interrupted copy or download?); copy it again");
    }
}

// The calls' samples for messages: the first few and how many more.
std::string sampleList(const bcf_hdr_t *header) {
    constexpr int kShown = 8;
    const int count = bcf_hdr_nsamples(header);
    std::string text;
    for (int i = 0; i < count && i < kShown; ++i) {
        text += (i == 0 ? "" : ", ") + std::string(header->samples[i]);
    }
    if (count > kShown) {
        text += " and " + std::to_string(count - kShown) + " more";
    }
    return count == 0 ? "none" : text;
}

// The samples of each species: from the samples file (the taxa, or without
// them its first three species), or with none the taxa are three samples
// of the file, one per species.
void VariantCallReader::mapSamples(const ReaderOptions &options) {
    bcf_hdr_t *header = header_.get();
    const int count = bcf_hdr_nsamples(header);
    std::map<std::string, int> columnOf;
    for (int i = 0; i < count; ++i) {
        columnOf.emplace(header->samples[i], i);
    }
    std::vector<std::string> taxa = options.taxa;
    std::array<std::vector<std::string>, 3> members;
    if (options.samples.empty()) {
        if (taxa.size() != 3) {
            throw badArgument("variant calls need " + namedWith(Argument::Samples, "FILE", false) +
                              " mapping samples to species, or three samples of " + label_ +
                              " in " + named(Argument::Taxa));
        }
        for (int s = 0; s < 3; ++s) {
            members[s] = {taxa[s]};
            if (columnOf.count(taxa[s]) == 0) {
                throw badData(label_ + " has no sample '" + taxa[s] + "'; its samples are " +
                              sampleList(header) + " (name samples of the file in " +
                              named(Argument::Taxa) + ", or give " +
                              namedWith(Argument::Samples, "FILE", false) +
                              " mapping samples to species)");
            }
        }
    } else {
        const SampleSpecies file = readSampleSpecies(options.samples);
        members = samplesOfSpecies(file, taxa);
        // Samples of the three species that the calls lack: an error, or
        // with forceSamples left out and named. Those of other species do
        // not matter.
        for (int s = 0; s < 3; ++s) {
            std::vector<std::string> present;
            for (const std::string &sample : members[s]) {
                if (columnOf.count(sample) != 0) {
                    present.push_back(sample);
                } else if (options.forceSamples) {
                    leftOut_.push_back(sample);
                } else {
                    throw badData("samples file '" + file.path + "': sample '" + sample +
                                  "' of species '" + taxa[s] + "' is not in " + label_ +
                                  ", whose samples are " + sampleList(header) +
                                  " (--force-samples leaves out the samples the calls lack)");
                }
            }
            if (present.empty()) {
                throw badData("species '" + taxa[s] + "' has no sample in " + label_ +
                              ": samples file '" + file.path + "' lists " +
                              std::to_string(members[s].size()) +
                              " for it, none among the calls' " + sampleList(header));
            }
            members[s].swap(present);
        }
    }
    std::vector<int> species(static_cast<size_t>(count), -1);
    for (int s = 0; s < 3; ++s) {
        names_[s] = taxa[s];
        for (int t = 0; t < s; ++t) {
            if (names_[t] == names_[s]) {
                throw badArgument(named(Argument::Taxa) + " names '" + names_[s] + "' twice");
            }
        }
        for (const std::string &sample : members[s]) {
            species[static_cast<size_t>(columnOf.at(sample))] = s;
        }
    }
    if (bcf_hdr_id2int(header, BCF_DT_ID, "GT") < 0 ||
        !bcf_hdr_idinfo_exists(header, BCF_HL_FMT, bcf_hdr_id2int(header, BCF_DT_ID, "GT"))) {
        throw badData(label_ + " has no genotypes (no FORMAT field GT in its header)");
    }
    // htslib parses only the samples kept, the bulk of a record's text.
    std::string kept;
    bool plainNames = true;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        if (species[static_cast<size_t>(i)] < 0) {
            continue;
        }
        const std::string name = header->samples[i];
        plainNames = plainNames && name.find(',') == std::string::npos && name[0] != '^';
        kept += (used++ > 0 ? "," : "") + name;
    }
    if (used < count && plainNames) {
        if (bcf_hdr_set_samples(header, kept.c_str(), 0) != 0) {
            throw badData(label_ + ": its samples cannot be selected");
        }
        subsetSamples_ = true;
        std::vector<int> keptSpecies;
        for (int i = 0; i < count; ++i) {
            if (species[static_cast<size_t>(i)] >= 0) {
                keptSpecies.push_back(species[static_cast<size_t>(i)]);
            }
        }
        species.swap(keptSpecies);
    }
    speciesOfSample_ = std::move(species);
}

// A call covered by no read (FORMAT depth 0: GATK writes 0/0 with DP 0 in
// uncovered blocks) is missing; so, when asked, is one of fewer reads than
// options.minDepth or of genotype quality below options.minGq, or one
// without the field they ask for. The depth of a gVCF reference block is
// its MIN_DP where the record has it.
void VariantCallReader::setGenotypeFilters(const ReaderOptions &options) {
    bcf_hdr_t *header = header_.get();
    const auto declared = [&](const char *tag) {
        const int id = bcf_hdr_id2int(header, BCF_DT_ID, tag);
        return id >= 0 && bcf_hdr_idinfo_exists(header, BCF_HL_FMT, id) &&
               bcf_hdr_id2type(header, BCF_HL_FMT, id) == BCF_HT_INT;
    };
    minDepth_ = options.minDepth;
    minGq_ = options.minGq;
    hasDepth_ = declared("DP");
    hasMinDepth_ = declared("MIN_DP");
    hasGq_ = declared("GQ");
    if (minDepth_ > 0 && !hasDepth_ && !hasMinDepth_) {
        throw badArgument(named(Argument::MinDepth) + ": " + label_ +
                          " has no read depth (no FORMAT field DP or MIN_DP in its header)");
    }
    if (minGq_ > 0 && !hasGq_) {
        throw badArgument(named(Argument::MinGq) + ": " + label_ +
                          " has no genotype quality (no FORMAT field GQ in its header)");
    }
}

// failsFilters_[i]: whether sample i's call of this record counts as missing.
void VariantCallReader::markFailingCalls(int samples) {
    failsFilters_.assign(static_cast<size_t>(samples), 0);
    bcf_hdr_t *header = header_.get();
    bcf1_t *record = record_.get();
    const auto apply = [&](int entries, const std::int32_t *values, int least, bool zeroFails) {
        if (entries <= 0) {
            if (least > 0) {
                std::fill(failsFilters_.begin(), failsFilters_.end(), 1);
            }
            return;
        }
        const int each = entries / samples;
        for (int i = 0; i < samples; ++i) {
            const std::int32_t value = values[static_cast<std::ptrdiff_t>(i) * each];
            const bool known = value != bcf_int32_missing && value != bcf_int32_vector_end;
            if ((known && (value < least || (zeroFails && value == 0))) || (!known && least > 0)) {
                failsFilters_[static_cast<size_t>(i)] = 1;
            }
        }
    };
    if (hasDepth_ || hasMinDepth_) {
        int entries =
            hasMinDepth_ ? bcf_get_format_int32(header, record, "MIN_DP", &depths_, &depthCapacity_)
                         : -1;
        if (entries <= 0 && hasDepth_) {
            entries = bcf_get_format_int32(header, record, "DP", &depths_, &depthCapacity_);
        }
        apply(entries, depths_, minDepth_, true);
    }
    if (minGq_ > 0) {
        const int entries =
            bcf_get_format_int32(header, record, "GQ", &qualities_, &qualityCapacity_);
        apply(entries, qualities_, minGq_, false);
    }
}

void VariantCallReader::openRegion(const std::string &text) {
    // A contig whose name looks like a range (HLA-A*01:01) is read whole.
    if (bcf_hdr_name2id(header_.get(), text.c_str()) >= 0) {
        region_ = Interval{text, 0, kWholeChromosome};
    } else {
        region_ = parseRegion(text);
    }
    region_->end = std::min<std::int64_t>(region_->end, HTS_POS_MAX);
    const char *name = region_->chromosome.c_str();
    const int headerId = bcf_hdr_name2id(header_.get(), name);
    regionInHeader_ = headerId >= 0;
    const auto unknown = [&]() {
        return badArgument(namedWith(Argument::Region, text) + ": chromosome '" +
                           region_->chromosome + "' is not in " + label_);
    };
    int tid = -1;
    indexPath_ = locateIndex();
    if (!indexPath_.empty()) {
        checkIndex(indexPath_);
        if (isBcf_) {
            tid = headerId;
            std::uint64_t mapped = 0;
            std::uint64_t unmapped = 0;
            regionIndexed_ =
                tid >= 0 && tid < hts_idx_nseq(index_.get()) &&
                (hts_idx_get_stat(index_.get(), tid, &mapped, &unmapped) != 0 || mapped > 0);
        } else {
            tid = tbx_name2id(tabix_.get(), name);
            regionIndexed_ = tid >= 0;
        }
        if (tid < 0 && !regionInHeader_) {
            throw unknown();
        }
        if (tid >= 0) {
            iterator_.reset(isBcf_
                                ? bcf_itr_queryi(index_.get(), tid, region_->start, region_->end)
                                : tbx_itr_queryi(tabix_.get(), tid, region_->start, region_->end));
            if (!iterator_) {
                throw badData(label_ + ": its index '" + indexPath_ + "' cannot serve " +
                              namedWith(Argument::Region, text));
            }
        } else {
            atEnd_ = true;  // a contig of the header without records
        }
        return;
    }
    if (header_->n[BCF_DT_CTG] > 0 && !regionInHeader_) {
        throw unknown();
    }
    notice_ = label_ + " has no index (.tbi or .csi): " + namedWith(Argument::Region, text) +
              " was served by reading the whole file; compress it with bgzip and index it "
              "with 'tabix -p vcf' (or 'bcftools index') to read only the region";
}

// The contigs of the header's ##contig lines. htslib appends to them those
// of a tabix index beside a VCF, which the calls do not declare: a text
// header with an index is read again to tell them apart.
int VariantCallReader::countDeclaredContigs() const {
    const int known = header_->n[BCF_DT_CTG];
    if (!isText_ || known == 0 || locateIndex().empty()) {
        return known;
    }
    std::unique_ptr<htsFile, FileCloser> again(hts_open(path_.c_str(), "r"));
    if (!again) {
        return known;
    }
    kstring_t line = KS_INITIALIZE;
    int contigs = 0;
    while (hts_getline(again.get(), KS_SEP_LINE, &line) >= 0 && line.l >= 2 && line.s[0] == '#' &&
           line.s[1] == '#') {
        contigs += std::strncmp(line.s, "##contig=", 9) == 0 ? 1 : 0;
    }
    ks_free(&line);
    return std::min(contigs, known);
}

// The index htslib would use: the file's name with .tbi or .csi (BCF: .csi)
// appended; "" when there is none.
std::string VariantCallReader::locateIndex() const {
    for (const char *suffix : {".tbi", ".csi"}) {
        if (isBcf_ && std::strcmp(suffix, ".tbi") == 0) {
            continue;
        }
        struct stat info {};
        const std::string candidate = path_ + suffix;
        if (stat(candidate.c_str(), &info) == 0) {
            return candidate;
        }
    }
    return "";
}

// Loads the index at `indexPath`, refusing one older than the calls (they
// changed after it was made, so its offsets point at other records), one
// that cannot be read, and one naming contigs the calls do not declare (the
// index of another file).
void VariantCallReader::checkIndex(const std::string &indexPath) {
    const std::string index = "index '" + indexPath + "' of " + label_;
    const std::string remedy =
        isBcf_ ? "make it again with 'bcftools index -f'" : "make it again with 'tabix -f -p vcf'";
    struct stat data {};
    struct stat made {};
    if (stat(path_.c_str(), &data) == 0 && stat(indexPath.c_str(), &made) == 0 &&
        data.st_mtime > made.st_mtime) {
        throw badData("the " + index +
                      " is older than the calls: they changed after it was made, so it would "
                      "serve other records than the region's; " +
                      remedy);
    }
    int sequences = 0;
    if (isBcf_) {
        index_.reset(bcf_index_load3(path_.c_str(), indexPath.c_str(), HTS_IDX_SILENT_FAIL));
        sequences = index_ ? hts_idx_nseq(index_.get()) : 0;
    } else {
        tabix_.reset(tbx_index_load3(path_.c_str(), indexPath.c_str(), HTS_IDX_SILENT_FAIL));
    }
    if (!index_ && !tabix_) {
        throw badData("the " + index + " cannot be read (corrupt, or not a tabix or CSI index); " +
                      remedy);
    }
    if (declaredContigs_ == 0) {
        return;
    }
    if (tabix_) {
        int count = 0;
        const char **names = tbx_seqnames(tabix_.get(), &count);
        std::string stranger;
        for (int i = 0; i < count && stranger.empty(); ++i) {
            const int id = bcf_hdr_name2id(header_.get(), names[i]);
            if (id < 0 || id >= declaredContigs_) {
                stranger = names[i];
            }
        }
        std::free(static_cast<void *>(names));
        if (!stranger.empty()) {
            throw badData("the " + index + " names chromosome '" + stranger +
                          "', which the calls do not declare: it is the index of another file; " +
                          remedy);
        }
    } else if (sequences > declaredContigs_) {
        throw badData("the " + index + " has " + std::to_string(sequences) +
                      " sequences, and the calls declare " + std::to_string(declaredContigs_) +
                      ": it is the index of another file; " + remedy);
    }
}

// A chromosome of the callable regions that the calls' header does not
// declare is a naming mismatch (chr1 against 1) that would silently add
// nothing or everything. Intervals past a contig's declared length are cut
// at its end: no site lies there.
void VariantCallReader::checkCallableChromosomes() {
    if (declaredContigs_ == 0) {
        return;
    }
    for (const std::string &name : callable_.chromosomes) {
        const int rid = bcf_hdr_name2id(header_.get(), name.c_str());
        if (rid < 0) {
            throw badData("callable regions '" + callable_.path + "': chromosome '" + name +
                          "' is not a contig of " + label_);
        }
        const std::int64_t length = contigLength(rid);
        std::vector<CallableSpan> &list = callable_.intervals[name];
        if (length <= 0 || list.empty() || list.back().end <= length) {
            continue;
        }
        while (!list.empty() && list.back().start >= length) {
            list.pop_back();
        }
        if (!list.empty()) {
            list.back().end = std::min(list.back().end, length);
        }
        clipped_.push_back(name);
    }
}

// The length a ##contig line declares, 0 when unknown.
std::int64_t VariantCallReader::contigLength(int rid) const {
    if (rid < 0 || rid >= declaredContigs_) {
        return 0;
    }
    const bcf_idpair_t &pair = header_->id[BCF_DT_CTG][rid];
    return pair.val == nullptr ? 0 : static_cast<std::int64_t>(pair.val->info[0]);
}

// Whether the calls have any record on the region's chromosome: the index
// says so, or (streamed) one was read.
bool VariantCallReader::regionChromosomeHasRecords() {
    if (!iterator_ && indexPath_.empty()) {
        return regionSeen_;
    }
    if (!regionIndexed_ || !isBcf_) {
        return regionIndexed_;
    }
    // A CSI index without per-sequence counts: look for one record.
    const int rid = bcf_hdr_name2id(header_.get(), region_->chromosome.c_str());
    std::unique_ptr<hts_itr_t, IteratorFree> whole(
        bcf_itr_queryi(index_.get(), rid, 0, HTS_POS_MAX));
    return whole && bcf_itr_next(file_.get(), whole.get(), record_.get()) >= 0;
}

std::string nameList(const std::vector<std::string> &names) {
    constexpr size_t kShown = 5;
    std::string text;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > kShown) {
        text += " and " + std::to_string(names.size() - kShown) + " more";
    }
    return text;
}

// At the end of the input: callable chromosomes without a record are left
// out (the file may hold other chromosomes only), and those the calls
// neither declare nor name are refused.
void VariantCallReader::finishInput() {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (!hasCallable_) {
        return;
    }
    for (const std::string &name : callable_.chromosomes) {
        if (nameSeen_.count(name) != 0 || (region_ && region_->chromosome != name)) {
            continue;
        }
        if (bcf_hdr_name2id(header_.get(), name.c_str()) < 0) {
            throw badData("callable regions '" + callable_.path + "': chromosome '" + name +
                          "' is neither a contig of " + label_ +
                          " (it has no ##contig lines) nor the chromosome of any of its records");
        }
        uncovered_.push_back(name);
    }
}

std::string VariantCallReader::notice() const {
    std::vector<std::string> parts;
    if (!notice_.empty()) {
        parts.push_back(notice_);
    }
    if (!clipped_.empty()) {
        parts.push_back("callable regions '" + callable_.path + "' run past the end of " +
                        nameList(clipped_) + " (by the ##contig lengths of " + label_ +
                        "): cut at its end");
    }
    if (!uncovered_.empty()) {
        parts.push_back("callable regions '" + callable_.path + "' cover " + nameList(uncovered_) +
                        ", on which " + label_ +
                        " has no record: their sites are not counted (does the file hold "
                        "other chromosomes only?)");
    }
    if (!leftOut_.empty()) {
        parts.push_back(named(Argument::ForceSamples) + ": " + nameList(leftOut_) +
                        " of the samples file " + (leftOut_.size() == 1 ? "is" : "are") +
                        " not in " + label_ + ", and left out");
    }
    if (!undeclared_.empty()) {
        parts.push_back(label_ +
                        " has records on chromosomes its header does not declare "
                        "(##contig): " +
                        nameList(undeclared_) +
                        "; their lengths are unknown, so positions on them are not checked");
    }
    std::string text;
    for (const std::string &part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

// The compressed offset of the block being parsed (bgzf_tell's upper 48
// bits): state of this thread, unlike the file position the decompressing
// threads move.
std::uint64_t VariantCallReader::bytesRead() const {
    htsFile *file = file_.get();
    // Plain-text VCF is read through the hfile; the other formats go through BGZF, where the
    // offset must be shifted by 16 bits to drop the position inside the block.
    const bool plainText = file->format.format == vcf && file->format.compression == no_compression;
    const std::int64_t at = plainText ? htell(file->fp.hfile) : bgzf_tell(file->fp.bgzf) >> 16;
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

// Names the last record taken, for messages. Positions are stored from 0 and printed from 1, so 99
// reads as 100.
std::string VariantCallReader::place() const {
    if (!anyRecord_) {
        return "the header";
    }
    return chromosome_ + ":" + std::to_string(lastPosition_ + 1);
}

bool VariantCallReader::readRecord() {
    bcf1_t *record = record_.get();
    int status = 0;
    if (iterator_) {
        if (isBcf_) {
            status = bcf_itr_next(file_.get(), iterator_.get(), record);
            if (status >= 0 && subsetSamples_ && bcf_subset_format(header_.get(), record) != 0) {
                status = -2;
            }
        } else {
            status = tbx_itr_next(file_.get(), tabix_.get(), iterator_.get(), &line_);
            if (status >= 0) {
                checkColumns(line_);
            }
            if (status >= 0 && vcf_parse1(&line_, header_.get(), record) != 0) {
                status = -2;
            }
        }
    } else if (isText_) {
        // The line as htslib's vcf_read takes it, seen whole before the
        // parsing cuts it into fields.
        status = hts_getline(file_.get(), KS_SEP_LINE, &line_);
        if (status >= 0) {
            checkColumns(line_);
            status = vcf_parse1(&line_, header_.get(), record) == 0 ? 0 : -2;
        }
    } else {
        status = bcf_read(file_.get(), header_.get(), record);
    }
    if (status == -1) {
        // A stream cannot be checked for the end block before it is read.
        if (piped_ && hts_get_format(file_.get())->compression == bgzf &&
            !file_->fp.bgzf->last_block_eof) {
            throw badData(label_ +
                          " ends without the BGZF end-of-file block: the stream is truncated");
        }
        return false;
    }
    if (status < -1) {
        throw badData(
            label_ + ": the record after " + place() + " cannot be read (truncated or malformed" +
            (iterator_
                 ? "; or its index '" + indexPath_ + "' belongs to another file: make it again"
                 : std::string()) +
            ")");
    }
    return true;
}

// A text record has the eight fixed columns, and with samples FORMAT and one
// per sample: fewer is a line cut short (a truncated file), which htslib
// would read as missing values.
void VariantCallReader::checkColumns(const kstring_t &line) const {
    const std::string_view text(line.s, line.l);
    const auto columns = static_cast<int>(std::count(text.begin(), text.end(), '\t')) + 1;
    if (columns >= columnsExpected_) {
        return;
    }
    const size_t tab = std::min(text.find('\t'), text.size());
    std::string place(text.substr(0, tab));
    if (tab < text.size()) {
        const std::string_view rest = text.substr(tab + 1);
        place += ":" + std::string(rest.substr(0, rest.find('\t')));
    }
    throw badData(label_ + ": the record " + place + " has " + std::to_string(columns) +
                  " of its " + std::to_string(columnsExpected_) +
                  " columns: the line is cut short (a truncated file?)");
}

bool VariantCallReader::next(RunBatch &batch) {
    batch.runs.clear();
    if (chromosomeOpen_) {
        batch.chromosome = chromosome_;
        batch.locus = locus_;
    }
    while (true) {
        if (!haveRecord_ && !atEnd_) {
            haveRecord_ = readRecord();
            atEnd_ = !haveRecord_;
        }
        if (haveRecord_ && region_ && !iterator_) {
            // Streaming an unindexed file: only the region's records, and
            // nothing after them (the file is sorted).
            const char *name = bcf_seqname(header_.get(), record_.get());
            if (region_->chromosome != name) {
                haveRecord_ = false;
                atEnd_ = regionSeen_;
                continue;
            }
            regionSeen_ = true;
            if (record_->pos >= region_->end) {
                haveRecord_ = false;
                atEnd_ = true;
            }
        }
        if (atEnd_ && !haveRecord_) {
            if (chromosomeOpen_) {
                finishChromosome(batch);
                if (!batch.runs.empty()) {
                    return true;
                }
            }
            if (region_ && !iterator_ && !regionSeen_ && !regionInHeader_ &&
                callable_.of(region_->chromosome).empty()) {
                throw badArgument(named(Argument::Region) + ": chromosome '" + region_->chromosome +
                                  "' is not in " + label_);
            }
            // A region without records on a chromosome that has some: its
            // callable sites are all reference.
            if (hasCallable_ && region_ && nameSeen_.count(region_->chromosome) == 0 &&
                regionChromosomeHasRecords()) {
                startChromosome(region_->chromosome, batch);
                finishChromosome(batch);
                if (!batch.runs.empty()) {
                    return true;
                }
            }
            finishInput();
            return false;
        }
        const int rid = record_->rid;
        if (!chromosomeOpen_ || rid != currentRid_) {
            if (chromosomeOpen_) {
                finishChromosome(batch);
                if (!batch.runs.empty()) {
                    return true;  // the record waits for the next call
                }
            }
            if (rid >= 0 && static_cast<size_t>(rid) < ridSeen_.size() &&
                ridSeen_[static_cast<size_t>(rid)]) {
                throw badData(label_ + ": " + bcf_seqname(header_.get(), record_.get()) + ":" +
                              std::to_string(record_->pos + 1) + " comes after records of " +
                              chromosome_ +
                              ", but the chromosome came before: the records must be sorted "
                              "(bcftools sort)");
            }
            if (rid >= 0 && static_cast<size_t>(rid) >= ridSeen_.size()) {
                ridSeen_.resize(static_cast<size_t>(rid) + 1, false);
            }
            ridSeen_[static_cast<size_t>(rid)] = true;
            currentRid_ = rid;
            if (rid >= declaredContigs_) {
                undeclared_.push_back(bcf_seqname(header_.get(), record_.get()));
            }
            startChromosome(bcf_seqname(header_.get(), record_.get()), batch);
        }
        takeRecord(batch);
        haveRecord_ = false;
        if (batch.runs.size() >= kBatchRuns) {
            return true;
        }
    }
}

// Resets all per-chromosome state. The batch must hold no runs at this point, because append()
// compares positions only and could join runs of two chromosomes.
void VariantCallReader::startChromosome(const std::string &name, RunBatch &batch) {
    chromosome_ = name;
    nameSeen_[name] = true;
    chromosomeOpen_ = true;
    ++locus_;
    batch.chromosome = name;
    batch.locus = locus_;
    lastPosition_ = -1;
    // Starting at the region's start makes the first fill() cover the stretch between it and the
    // first record.
    emittedEnd_ = region_ ? region_->start : 0;
    pending_.reset();
    callableHere_ = hasCallable_ ? &callable_.of(name) : nullptr;
    callableCursor_ = 0;
}

// Writes the pending run first, then the callable stretch after it, so that positions stay in
// order. Without callable regions the fill adds nothing.
void VariantCallReader::finishChromosome(RunBatch &batch) {
    flushPending(batch);
    fill(emittedEnd_, kWholeChromosome, batch);
    chromosomeOpen_ = false;
}

void VariantCallReader::takeRecord(RunBatch &batch) {
    bcf1_t *record = record_.get();
    if (record->pos < lastPosition_) {
        throw badData(label_ + ": " + chromosome_ + ":" + std::to_string(record->pos + 1) +
                      " comes after " + place() +
                      ": the records must be sorted by position (bcftools sort)");
    }
    lastPosition_ = record->pos;
    anyRecord_ = true;
    const std::int64_t length = contigLength(record->rid);
    if (length > 0 && record->pos >= length) {
        throw badData(label_ + ": " + chromosome_ + ":" + std::to_string(record->pos + 1) +
                      " lies past the end of " + chromosome_ + " (" + std::to_string(length) +
                      " bases by its ##contig line)");
    }
    bcf_unpack(record, BCF_UN_STR | BCF_UN_FLT);
    if (record->pos < 0) {
        takeUnplaced(batch);
        return;
    }
    const SiteRun run = classify();
    if (region_ && (run.end <= region_->start || run.start >= region_->end)) {
        return;
    }
    offer(run, batch);
}

// A record at POS 0: only a telomeric breakend may stand there, which is
// skipped as symbolic, without a position; any other record is malformed.
void VariantCallReader::takeUnplaced(RunBatch &batch) {
    bcf1_t *record = record_.get();
    bool breakend = false;
    for (int a = 1; a < record->n_allele; ++a) {
        breakend = breakend || isSymbolic(record->d.allele[a]);
    }
    if (!breakend) {
        throw badData(label_ + ": " + chromosome_ + ":" + std::to_string(record->pos + 1) +
                      ": POS must be 1 or more (0 only for a telomeric breakend)");
    }
    if (region_ && region_->start > 0) {
        return;
    }
    flushPending(batch);
    SiteRun run;
    run.start = run.end = emittedEnd_;
    run.reason = SkipReason::Symbolic;
    run.columns = 1;
    batch.runs.push_back(run);
}

// The record's run: its position (a gVCF reference block its whole span)
// with the expected classes of one allele drawn from each species, or the
// first reason that applies: Filtered, Indel or Symbolic, Ambiguous,
// NoCalledAllele. Alleles no sample of the three species carries do not
// make a record an indel or symbolic.
SiteRun VariantCallReader::classify() {
    bcf1_t *record = record_.get();
    const int alleles = record->n_allele;
    char **allele = record->d.allele;
    if (alleles < 1) {
        throw badData(label_ + ": " + chromosome_ + ":" + std::to_string(record->pos + 1) +
                      ": the record has no REF allele");
    }
    SiteRun run;
    run.start = record->pos;
    run.end = record->pos + 1;
    bool referenceOnly = true;
    for (int a = 1; a < alleles; ++a) {
        referenceOnly = referenceOnly && isUnseenAllele(allele[a]);
    }
    const bool singleBase = std::strlen(allele[0]) == 1;
    if (referenceOnly) {
        sawReferenceRecord_ = true;
        if (singleBase && record->rlen > 1) {
            run.end = record->pos + record->rlen;
            const std::int64_t length = contigLength(record->rid);
            if (length > 0 && run.end > length) {
                throw badData(label_ + ": " + chromosome_ + ":" + std::to_string(record->pos + 1) +
                              ": the reference block's END=" + std::to_string(run.end) +
                              " lies past the end of " + chromosome_ + " (" +
                              std::to_string(length) + " bases by its ##contig line)");
            }
        }
    }
    run.columns = run.end - run.start;
    const int filters = record->d.n_flt;
    if (!keepFiltered_ && filters > 0 && !(filters == 1 && record->d.flt[0] == passFilter_)) {
        run.reason = SkipReason::Filtered;
        return run;
    }
    if (!singleBase) {
        run.reason = isSymbolic(allele[0]) ? SkipReason::Symbolic : SkipReason::Indel;
        return run;
    }
    alleleCounts_.assign(static_cast<size_t>(3 * alleles), 0);
    std::int64_t *counts = alleleCounts_.data();
    // An allele written twice (A C,C), or ALT equal to REF (A A), is one
    // allele: calls count by base, not by index.
    sameAllele_.resize(static_cast<size_t>(alleles));
    for (int a = 0; a < alleles; ++a) {
        int first = a;
        for (int b = 0; b < a && first == a; ++b) {
            if (strcasecmp(allele[a], allele[b]) == 0) {
                first = sameAllele_[static_cast<size_t>(b)];
            }
        }
        sameAllele_[static_cast<size_t>(a)] = first;
    }
    // The genotypes read in place from the record's FORMAT field, without
    // copying them out (bcf_get_genotypes converts every sample's).
    const bcf_fmt_t *gt = bcf_get_fmt(header_.get(), record, "GT");
    const int samples = static_cast<int>(speciesOfSample_.size());
    if (gt != nullptr && gt->p != nullptr && gt->n > 0 && samples > 0 &&
        samples <= static_cast<int>(record->n_sample)) {
        const int ploidy = gt->n;
        markFailingCalls(samples);
        for (int i = 0; i < samples; ++i) {
            const int s = speciesOfSample_[static_cast<size_t>(i)];
            if (s < 0 || failsFilters_[static_cast<size_t>(i)] != 0) {
                continue;
            }
            for (int p = 0; p < ploidy; ++p) {
                const std::int32_t call = genotypeAt(*gt, i, p);
                if (call == bcf_int32_vector_end) {
                    break;
                }
                if (bcf_gt_is_missing(call)) {
                    continue;
                }
                const int a = bcf_gt_allele(call);
                if (a < 0 || a >= alleles) {
                    throw badData(label_ + ": " + chromosome_ + ":" +
                                  std::to_string(record->pos + 1) + ": sample '" +
                                  header_->samples[i] + "' calls allele " + std::to_string(a) +
                                  " of a record with " + std::to_string(alleles) + " alleles");
                }
                ++counts[s * alleles + sameAllele_[static_cast<size_t>(a)]];
            }
        }
    }
    SkipReason kind = SkipReason::Usable;
    for (int a = 0; a < alleles; ++a) {
        if (counts[a] + counts[alleles + a] + counts[2 * alleles + a] == 0) {
            continue;
        }
        if (isSymbolic(allele[a])) {
            kind = SkipReason::Symbolic;
            break;
        }
        if (std::strlen(allele[a]) != 1) {
            kind = SkipReason::Indel;
        } else if (!isBase(allele[a][0]) && kind == SkipReason::Usable) {
            kind = SkipReason::Ambiguous;
        }
    }
    if (kind != SkipReason::Usable) {
        run.reason = kind;
        return run;
    }
    for (int s = 0; s < 3; ++s) {
        const std::int64_t *row = counts + s * alleles;
        if (std::all_of(row, row + alleles, [](std::int64_t c) { return c == 0; })) {
            run.reason = SkipReason::NoCalledAllele;
            return run;
        }
    }
    run.classes = expectedClasses({counts, counts + alleles, counts + 2 * alleles}, alleles);
    return run;
}

// Records starting at one position: the first usable one counts, or the
// first of all when none is usable; a record starting inside the span of
// one already taken is left out.
void VariantCallReader::offer(const SiteRun &run, RunBatch &batch) {
    if (pending_ && run.start < pending_->end &&
        (pending_->end - pending_->start > 1 || run.end - run.start > 1)) {
        const bool earlierBlock = pending_->end - pending_->start > 1;
        const SiteRun &block = earlierBlock ? *pending_ : run;
        const SiteRun &other = earlierBlock ? run : *pending_;
        throw badData(label_ + ": the reference block " + chromosome_ + ":" +
                      std::to_string(block.start + 1) + "-" + std::to_string(block.end) +
                      " (its END) overlaps the record at " + chromosome_ + ":" +
                      std::to_string(other.start + 1) +
                      ": overlapping records would count positions twice or drop them; a gVCF "
                      "lists each position once");
    }
    if (pending_) {
        if (run.start == pending_->start && pending_->reason != SkipReason::Usable &&
            run.reason == SkipReason::Usable) {
            pending_ = run;
            return;
        }
        if (run.start < pending_->end) {
            return;
        }
    }
    flushPending(batch);
    pending_ = run;
}

// The gap up to the pending run has to be filled before the run is written, since append() and the
// callable cursor both need increasing positions.
void VariantCallReader::flushPending(RunBatch &batch) {
    if (!pending_) {
        return;
    }
    fill(emittedEnd_, pending_->start, batch);
    put(*pending_, batch);
    // The maximum keeps the settled end from ever moving back.
    emittedEnd_ = std::max(emittedEnd_, pending_->end);
    pending_.reset();
}

// Splits [start, end) at the callable intervals of the chromosome, calling
// piece(inside, from, to) in order. Calls come in increasing position, so
// the cursor only moves forward.
template <typename Piece>
void VariantCallReader::pieces(std::int64_t start, std::int64_t end, Piece &&piece) {
    // Requires callable regions, in sorted order and without overlaps.
    const std::vector<CallableSpan> &list = *callableHere_;
    while (callableCursor_ < list.size() && list[callableCursor_].end <= start) {
        ++callableCursor_;
    }
    std::int64_t at = start;
    size_t k = callableCursor_;
    // For intervals [10, 20) and [30, 40), the range [15, 35) gives inside 15-20, outside 20-30
    // and inside 30-35. The cursor stays on the second interval, as it has not been used up.
    while (at < end) {
        if (k < list.size() && list[k].start <= at) {
            const std::int64_t to = std::min(end, list[k].end);
            piece(true, at, to);
            at = to;
            if (to == list[k].end) {
                ++k;
            }
        } else {
            const std::int64_t to = k < list.size() ? std::min(end, list[k].start) : end;
            piece(false, at, to);
            at = to;
        }
    }
    callableCursor_ = k;
}

// A record's run, cut to the region; with callable regions its positions
// outside them are NotCallable.
void VariantCallReader::put(const SiteRun &run, RunBatch &batch) {
    // emittedEnd_ is never below the region's start, so this one bound both cuts to the region and
    // avoids repeating positions.
    const std::int64_t start = std::max(run.start, emittedEnd_);
    const std::int64_t end = region_ ? std::min(run.end, region_->end) : run.end;
    if (start >= end) {
        return;
    }
    if (!hasCallable_) {
        append(batch, start, end, run);
        return;
    }
    // Listed positions outside the callable regions are counted as skipped, whereas fill() gives
    // unlisted ones no run at all.
    SiteRun outside;
    outside.reason = SkipReason::NotCallable;
    pieces(start, end, [&](bool inside, std::int64_t from, std::int64_t to) {
        append(batch, from, to, inside ? run : outside);
    });
}

// Positions the file does not list: reference (xxx) inside the callable
// regions, nothing elsewhere.
void VariantCallReader::fill(std::int64_t from, std::int64_t to, RunBatch &batch) {
    // Without callable regions an unlisted position could be reference or simply not called, so
    // nothing is claimed about it.
    if (!hasCallable_) {
        return;
    }
    const std::int64_t end = region_ ? std::min(to, region_->end) : to;
    if (from >= end) {
        return;
    }
    SiteRun reference;
    reference.classes[TARNWICK_CLASS_XXX] = 1.0;
    pieces(from, end, [&](bool inside, std::int64_t start, std::int64_t stop) {
        if (inside) {
            append(batch, start, stop, reference);
        }
    });
}

// Appends [start, end) classed as `like`, joined to the last run when it
// continues it with the same classes or reason.
void VariantCallReader::append(RunBatch &batch, std::int64_t start, std::int64_t end,
                               const SiteRun &like) {
    // Joining [10, 15) and [15, 20) gives [10, 20) with 10 columns. Classes are compared exactly,
    // which is enough for repeated reference runs; for skipped runs the reason alone decides.
    if (!batch.runs.empty()) {
        SiteRun &last = batch.runs.back();
        if (last.end == start && last.reason == like.reason &&
            (like.reason != SkipReason::Usable || last.classes == like.classes)) {
            last.end = end;
            last.columns += end - start;
            return;
        }
    }
    SiteRun run = like;
    run.start = start;
    run.end = end;
    run.columns = end - start;
    batch.runs.push_back(run);
}

}  // namespace

// Only a regular file is opened to be told: peeking into a pipe would take
// its first bytes from the reader that follows.
bool isVariantCalls(const std::string &path) {
    // A missing or special file gives false, which leaves openRuns to open it as a Source.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    hts_set_log_level(HTS_LOG_OFF);
    htsFile *file = hts_open(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    // The format is read before closing because it belongs to the open file.
    const htsExactFormat format = hts_get_format(file)->format;
    hts_close(file);
    return format == vcf || format == bcf;
}

// Lets openRuns choose between advising a file path and advising a build with htslib.
bool variantCallsSupported() { return true; }

std::unique_ptr<RunReader> openVariantCalls(const ReaderOptions &options) {
    return std::make_unique<VariantCallReader>(options, nullptr);
}

// htslib tells the format from the stream's first bytes, which it keeps
// buffered: VCF and BCF are then read as they come; anything else is read
// to its end for the other readers.
std::unique_ptr<RunReader> openStandardInput(const ReaderOptions &options, std::string *rest) {
    hts_set_log_level(HTS_LOG_OFF);
    hFILE *stream = hdopen(0, "r");
    if (stream == nullptr) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot read standard input");
    }
    htsFormat format{};
    if (hts_detect_format2(stream, "-", &format) == 0 &&
        (format.format == vcf || format.format == bcf)) {
        htsFile *file = hts_hopen(stream, "-", "r");
        if (file == nullptr) {
            throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot read standard input");
        }
        return std::make_unique<VariantCallReader>(options, file);
    }
    std::vector<char> buffer(1 << 16);
    rest->clear();
    ssize_t got = 0;
    while ((got = hread(stream, buffer.data(), buffer.size())) > 0) {
        rest->append(buffer.data(), static_cast<size_t>(got));
    }
    const int closed = hclose(stream);
    if (got < 0 || closed != 0) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot read standard input");
    }
    return nullptr;
}

#else

namespace {

// The length test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool endsWith(const std::string &text, const std::string &suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Without htslib, variant calls are still told by their name or a plain
// VCF's first line, so that they are reported as unsupported rather than
// misread as an alignment.
bool isVariantCalls(const std::string &path) {
    for (const char *suffix : {".vcf", ".vcf.gz", ".vcf.bgz", ".bcf"}) {
        if (endsWith(path, suffix)) {
            return true;
        }
    }
    // The marker is 16 characters long, exactly the buffer. A file that is shorter or cannot be
    // opened yields fewer bytes, or none, and does not match.
    std::ifstream in(path, std::ios::binary);
    char start[16] = {};
    in.read(start, sizeof start);
    return std::string(start, static_cast<size_t>(in.gcount())).rfind("##fileformat=VCF", 0) == 0;
}

bool variantCallsSupported() { return false; }

std::unique_ptr<RunReader> openVariantCalls(const ReaderOptions &options) {
    throw badData("'" + options.path +
                  "': this build cannot read VCF or BCF: it was built without htslib "
                  "(Debian: libhts-dev)");
}

std::unique_ptr<RunReader> openStandardInput(const ReaderOptions &, std::string *) {
    return nullptr;
}

#endif

}  // namespace tarnwick_inference
