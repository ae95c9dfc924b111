library(tarnwick)
r <- .C("tripleProb", 0.3, 0.1, 0.5, 0.2,
        pxxx = double(1), pxxy = double(1), pyxx = double(1), pxyx = double(1), pxyz = double(1),
        PACKAGE = "tarnwick")
print(unlist(r[c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")]), digits = 17)
