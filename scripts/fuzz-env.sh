# shellcheck shell=bash
# The sanitizer and run settings scripts/fuzz-short and scripts/fuzz-long share (sourced by both;
# settings already in the environment win).

# Every allocation records the call stack that made it, for a report's "allocated by" and
# "freed by" parts: five frames instead of thirty still say where, and recording them was
# about a tenth of the harnesses' time.
# A freed block stays poisoned in the quarantine until 16 MiB more have been freed after it: the
# world harness's inputs free about 65 KiB each on average, so a use after free within an input
# (and hundreds of inputs back) is still caught. The default 256 MiB cycled so much memory through
# the caches that the world harness ran a sixth slower per input with its sibling core busy, as
# it is when several harnesses run side by side.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:malloc_context_size=5:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Reports that would show a message box go to standard error instead: a box (or the helper
# program a box starts) for every malformed input costs more than the reader itself.
export QX_VIDEO=null
