# The sanitizers' run-time options for every sanitized program the tests and the fuzzers start:
# every report is fatal, and only what ubsan.supp and lsan.supp (beside this file) name is let
# pass. Source it from bash; with a folder, every AddressSanitizer and UndefinedBehaviorSanitizer
# report is also written there, so a report in a child process is not lost in the output a test
# keeps to itself:
#   . tests/sanitizers/options.sh [REPORTS_DIR]
brewlinger_sanitizers_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=86${1:+:log_path=$1/asan}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86:suppressions=$brewlinger_sanitizers_dir/ubsan.supp${1:+:log_path=$1/ubsan}"
export LSAN_OPTIONS="suppressions=$brewlinger_sanitizers_dir/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
unset brewlinger_sanitizers_dir
