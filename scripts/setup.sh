#!/bin/bash
# Fresh-machine set-up: installs what is missing (and the pt_BR.UTF-8 locale), builds, then
# starts zuvserver ("run") or runs every test ("test"): the normal build under C.UTF-8 and
# under pt_BR.UTF-8, then ASan+UBSan, then ThreadSanitizer over the terminal link library.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 4)"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    while read -r pkg; do
        [ -z "$pkg" ] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$pkg")
    done < "$root/scripts/packages.txt"
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
    fi
}

# The shops run in Brazilian Portuguese; the tests run there too.
ensure_locale() {
    if locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
        return
    fi
    echo "Generating the pt_BR.UTF-8 locale"
    as_root localedef -i pt_BR -c -f UTF-8 -A /usr/share/locale/locale.alias pt_BR.UTF-8
}

build() { # build <folder> [cmake options...]
    local dir="$1"; shift
    cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$root/$dir" -j "$jobs"
}

run_tests() { # run_tests <folder>
    ctest --test-dir "$root/$1" --output-on-failure --timeout 600 -j "$jobs"
}

start_server() {
    mkdir -p "$root/run"
    cd "$root/run" # config.ini and zuv5000.db live in the current directory
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found: starting zuvserver on the offscreen platform (it still answers terminals)."
        export QT_QPA_PLATFORM=offscreen
    fi
    exec "$root/build/bin/zuvserver" "$@"
}

test_all() {
    export QT_QPA_PLATFORM=offscreen
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    local failed=0
    build build
    # The normal build's tests under the neutral locale and under the shops' own.
    local lang
    for lang in C.UTF-8 pt_BR.UTF-8; do
        echo "Tests of the normal build under $lang"
        LANG="$lang" LC_ALL="$lang" run_tests build || failed=1
    done

    build build-asan -DZUV_SANITIZE=ON -DZUV_BUILD_BENCH=OFF
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
        run_tests build-asan || failed=1

    build build-tsan -DZUV_TSAN=ON -DZUV_BUILD_BENCH=OFF
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" run_tests build-tsan || failed=1

    if [ "$failed" -ne 0 ]; then
        echo "Some tests failed."
        return 1
    fi
    echo "All test runs passed."
}

case "${1:-}" in
run)
    shift
    install_packages
    ensure_locale
    build build
    start_server "$@"
    ;;
test)
    install_packages
    ensure_locale
    test_all
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
