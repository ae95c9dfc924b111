# What every call of the compiled entries shares: the message buffer, the
# status codes and the errors they become.

# Bytes of the buffer each entry writes its one-line message into.
message_size <- library_layout$MESSAGE_SIZE

# Status codes of the inference library, and the classes of the errors
# they become (each also of class tarnwick_error).
status_classes <- stats::setNames(
  c("tarnwick_bad_argument", "tarnwick_bad_data", "tarnwick_no_estimate", "tarnwick_file_error",
    "tarnwick_too_small"),
  with(library_layout, c(STATUS_BAD_ARGUMENT, STATUS_BAD_DATA, STATUS_NO_ESTIMATE,
                         STATUS_FILE_ERROR, STATUS_TOO_SMALL)))
status_too_small <- library_layout$STATUS_TOO_SMALL

# The text of a message buffer, up to its first NUL.
buffer_text <- function(buffer) {
  end <- match(as.raw(0L), buffer, nomatch = length(buffer) + 1L)
  rawToChar(buffer[seq_len(end - 1L)])
}

# Signals an error of class `class` and tarnwick_error, reported as coming
# from `call` (the user's call of an exported function).
abort <- function(message, class = "tarnwick_bad_argument", call = NULL) {
  condition <- structure(
    class = c(class, "tarnwick_error", "error", "condition"),
    list(message = message, call = call)
  )
  stop(condition)
}

# The library's status of a call stopped by an interrupt.
status_interrupted <- library_layout$STATUS_INTERRUPTED

# Stops with the library's message unless `status` is the library's success;
# a call the user interrupted (the library saw R's pending interrupt and
# stopped) ends as an interrupt does.
stop_for_status <- function(status, buffer, call) {
  if (status == status_interrupted) {
    signalCondition(structure(class = c("interrupt", "condition"),
                              list(message = "interrupted", call = call)))
    invokeRestart("abort")
  }
  if (status != 0L) {
    class <- status_classes[as.character(status)]
    abort(buffer_text(buffer), if (is.na(class)) "tarnwick_bad_data" else unname(class), call)
  }
  invisible()
}

# A single TRUE or FALSE, as the integer the entries take.
flag_argument <- function(x, name, call) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    abort(sprintf("%s must be TRUE or FALSE", name), call = call)
  }
  as.integer(x)
}

# A single number (NA and infinities pass: the library judges the value).
number_argument <- function(x, name, call, what = "a single number") {
  if (!is.numeric(x) || is.factor(x) || length(x) != 1L) {
    abort(sprintf("%s must be %s, not %s", name, what, describe(x)), call = call)
  }
  as.double(x)
}

# A whole number from `lower` to `upper`, as a double (seeds reach 2^53).
whole_argument <- function(x, name, call, lower, upper, what) {
  if (!is.numeric(x) || is.factor(x) || length(x) != 1L || is.na(x) ||
      x != floor(x) || x < lower || x > upper) {
    abort(sprintf("%s must be %s, not %s", name, what, describe(x)), call = call)
  }
  as.double(x)
}

# How a wrong argument is shown in a message: its value when it is one
# number or string, else its class and length.
describe <- function(x) {
  if (is.null(x)) {
    return("NULL")
  }
  if (length(x) == 1L && (is.numeric(x) || is.logical(x)) && !is.factor(x)) {
    return(format(x))
  }
  if (length(x) == 1L && is.character(x)) {
    return(sprintf("\"%s\"", x))
  }
  sprintf("%s of length %d", class(x)[[1L]], length(x))
}

# A data frame with the columns of `columns`, n rows, built without
# data.frame()'s checks (the columns are recycled already).
new_data_frame <- function(columns, n) {
  structure(columns, class = "data.frame", row.names = .set_row_names(n))
}

# Whole numbers as integers where every one is whole, present and within
# R's integers; otherwise the doubles as they are.
whole_integers <- function(x) {
  if (is.double(x) && length(x) > 0L && !anyNA(x) && all(x == floor(x)) &&
      all(abs(x) <= .Machine$integer.max)) {
    storage.mode(x) <- "integer"
  }
  x
}

# Three taxon names, from three strings or one "A,B,C" (as in Python and on
# the command line); NULL stays NULL. A name with a comma would split into
# more names in the library's list of three.
taxa_argument <- function(taxa, call) {
  if (is.null(taxa)) {
    return(NULL)
  }
  if (is.character(taxa) && length(taxa) == 1L && !is.na(taxa)) {
    taxa <- strsplit(taxa, ",", fixed = TRUE)[[1L]]
  }
  if (!is.character(taxa) || length(taxa) != 3L || anyNA(taxa) || !all(nzchar(taxa)) ||
      any(grepl(",", taxa, fixed = TRUE))) {
    abort(sprintf("taxa must be NULL, three names or one string \"A,B,C\", not %s",
                  describe(taxa)), call = call)
  }
  taxa
}
