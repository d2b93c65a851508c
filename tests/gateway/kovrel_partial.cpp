// A libkovrel that lacks some of its names, for the loading tests. The build
// leaves names out with KOVREL_PARTIAL_WITHOUT_PAIRS (the two pair
// transforms) and KOVREL_PARTIAL_WITHOUT_<KERNEL>. Nothing here is ever run.
#include "kovrel/kovrel.h"

namespace {
void zeros(double *s, double *t) { *s = *t = 0.0; }
}  // namespace

extern "C" {
#ifndef KOVREL_PARTIAL_WITHOUT_PAIRS
void kovrel_fasttwosum(double, double, double *s, double *t) { zeros(s, t); }
void kovrel_twosum(double, double, double *s, double *t) { zeros(s, t); }
#endif
#ifndef KOVREL_PARTIAL_WITHOUT_FCOMPSUM
void kovrel_fcompsum(const double *, int32_t, double *s, double *e) { zeros(s, e); }
#endif
#ifndef KOVREL_PARTIAL_WITHOUT_FSCS
void kovrel_fscs(const double *, int32_t, double *s, double *e) { zeros(s, e); }
#endif
#ifndef KOVREL_PARTIAL_WITHOUT_FDCS
void kovrel_fdcs(const double *, int32_t, double *s, double *e) { zeros(s, e); }
#endif
}
