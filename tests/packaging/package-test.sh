#!/usr/bin/env bash
# The Debian package, checked the way a user and the Debian tools meet it.
#
#   package-test.sh contents BUILD_DIR VERSION VST3_BUNDLE LV2_BUNDLE STANDALONE RENDERER
#       builds the package from the build folder (nothing is compiled again when the build is
#       current), lists it, checks its paths, permissions, dependencies, that its bundles and
#       programs are the build's own files, the launcher, the manual pages and lintian's verdict.
#   package-test.sh install BUILD_DIR VERSION LV2_URI
#       installs the package with apt-get, finds the plug-in and the renderer as a user would,
#       purges it and checks that nothing is left. Exits 77 (skipped) where this machine does not
#       allow installing packages, or where Brewlinger is installed already.
set -euo pipefail

mode=$1 build_dir=$2 version=$3
deb="$build_dir/brewlinger_${version}_$(dpkg --print-architecture).deb"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

# Every path the package must hold, beside the folders that lead to them.
expected_files=(
    usr/bin/brewlinger
    usr/bin/brewlinger-render
    usr/lib/lv2/Brewlinger.lv2/manifest.ttl
    usr/lib/lv2/Brewlinger.lv2/dsp.ttl
    usr/lib/lv2/Brewlinger.lv2/ui.ttl
    usr/lib/lv2/Brewlinger.lv2/libBrewlinger.so
    "usr/lib/vst3/Brewlinger.vst3/Contents/$(uname -m)-linux/Brewlinger.so"
    usr/share/applications/brewlinger.desktop
    usr/share/icons/hicolor/256x256/apps/brewlinger.png
    usr/share/man/man1/brewlinger.1.gz
    usr/share/man/man1/brewlinger-render.1.gz
    usr/share/doc/brewlinger/README.md
    usr/share/doc/brewlinger/copyright
    usr/share/doc/brewlinger/changelog.gz
)

check_listing() {
    local listing=$1
    for path in "${expected_files[@]}"; do
        grep -q " \./$path\$" <<<"$listing" || fail "the package lacks /$path"
    done
    # Owner root, folders 0755, programs 0755, every other file 0644.
    local permissions owner path
    while read -r permissions owner _ _ _ path; do
        [ "$owner" = root/root ] || fail "$path is owned by $owner"
        case "$permissions:$path" in
            d*) [ "$permissions" = drwxr-xr-x ] || fail "folder $path has $permissions" ;;
            *:./usr/bin/*) [ "$permissions" = -rwxr-xr-x ] || fail "program $path has $permissions" ;;
            *) [ "$permissions" = -rw-r--r-- ] || fail "file $path has $permissions" ;;
        esac
    done <<<"$listing"
}

check_build_files_shipped() {
    local root=$1 vst3=$2 lv2=$3 standalone=$4 renderer=$5
    diff -r "$vst3" "$root/usr/lib/vst3/Brewlinger.vst3" || fail "the packaged VST3 bundle is not the build's"
    diff -r "$lv2" "$root/usr/lib/lv2/Brewlinger.lv2" || fail "the packaged LV2 bundle is not the build's"
    cmp "$standalone" "$root/usr/bin/brewlinger" || fail "the packaged app is not the build's"
    cmp "$renderer" "$root/usr/bin/brewlinger-render" || fail "the packaged renderer is not the build's"
}

# All four binaries stripped (a release build) or none (a debug build), never a mixture.
check_binaries_alike() {
    local root=$1 elf_files unstripped
    elf_files=$(find "$root" -type f -exec file {} + | grep ': *ELF' || true)
    [ "$(grep -c . <<<"$elf_files")" -eq 4 ] || fail "expected 4 ELF files, found: $elf_files"
    unstripped=$(grep -c 'not stripped' <<<"$elf_files" || true)
    case "$unstripped" in
        0) echo "all 4 binaries stripped" ;;
        4) echo "all 4 binaries keep their symbols" ;;
        *) fail "only some binaries are stripped: $elf_files" ;;
    esac
}

check_metadata() {
    local depends names licence
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
    for library in libc6 libstdc++6 libasound2 libfreetype6 libx11-6; do
        grep -qFx "$library" <<<"$names" || fail "Depends lacks $library"
    done
    licence=$(grep -o 'doap:license <[^>]*>' "$1/usr/lib/lv2/Brewlinger.lv2/dsp.ttl" || true)
    [ "$licence" = "doap:license <http://spdx.org/licenses/GPL-3.0-or-later>" ] || fail "dsp.ttl declares '$licence'"
    grep -q '^License: GPL-3.0-or-later$' "$1/usr/share/doc/brewlinger/copyright" || fail "copyright does not say GPL-3.0-or-later"
    file "$1/usr/share/icons/hicolor/256x256/apps/brewlinger.png" | grep -q 'PNG image data, 256 x 256' || fail "the icon is no 256x256 PNG"
}

check_manual_pages() {
    local page warnings
    for page in "$1"/usr/share/man/man1/*.1.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns about $(basename "$page"): $warnings"
        echo "$(basename "$page"): no warnings"
    done
}

run_lintian() {
    if ! command -v lintian >/dev/null; then
        echo "lintian is not installed: not run"
        return
    fi
    # Errors fail the test; warnings and notes are shown for the reader.
    lintian --display-level '>=info' --fail-on error "$deb"
    echo "lintian: no errors"
}

package_root=
contents() {
    local vst3=$1 lv2=$2 standalone=$3 renderer=$4 root listing
    step "building the package"
    rm -f "$deb"
    cmake --build "$build_dir" --target package
    [ -f "$deb" ] || fail "$deb was not made"

    step "dpkg-deb -c $(basename "$deb")"
    listing=$(dpkg-deb -c "$deb")
    echo "$listing"
    check_listing "$listing"

    package_root=$(mktemp -d)
    trap 'rm -rf "$package_root"' EXIT
    root=$package_root
    dpkg-deb -x "$deb" "$root"
    step "the package's files against the build's"
    check_build_files_shipped "$root" "$vst3" "$lv2" "$standalone" "$renderer"
    check_binaries_alike "$root"
    check_metadata "$root"
    step "desktop-file-validate"
    desktop-file-validate "$root/usr/share/applications/brewlinger.desktop"
    step "man --warnings"
    check_manual_pages "$root"
    step "lintian"
    run_lintian
    echo "package contents: all checks passed"
}

# ---------------------------------------------------------------------------------------------
installed_paths=(
    /usr/bin/brewlinger /usr/bin/brewlinger-render /usr/lib/lv2/Brewlinger.lv2 /usr/lib/vst3/Brewlinger.vst3
    /usr/share/applications/brewlinger.desktop /usr/share/icons/hicolor/256x256/apps/brewlinger.png
    /usr/share/man/man1/brewlinger.1.gz /usr/share/man/man1/brewlinger-render.1.gz /usr/share/doc/brewlinger
)

is_installed() {
    dpkg-query -W -f='${Status}' brewlinger 2>/dev/null | grep -q 'ok installed'
}

as_root=()
apt_options=(-y -qq -o DPkg::Lock::Timeout=300)
install_and_remove() {
    local uri=$1
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || { echo "SKIP: installing needs root or passwordless sudo"; exit 77; }
        as_root=(sudo -n)
    fi
    command -v apt-get >/dev/null || { echo "SKIP: no apt-get on this machine"; exit 77; }
    if is_installed; then
        echo "SKIP: brewlinger is installed on this machine already; it is left as it is"
        exit 77
    fi
    [ -f "$deb" ] || fail "$deb is missing (the PackageContents test makes it)"

    # Whatever happens below, the machine is left without the package.
    trap 'is_installed && "${as_root[@]}" apt-get purge "${apt_options[@]}" brewlinger >/dev/null' EXIT

    step "apt-get install $(basename "$deb")"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install "${apt_options[@]}" --no-install-recommends "$(realpath "$deb")"
    is_installed || fail "brewlinger is not installed after apt-get install"
    dpkg -L brewlinger | grep -c '' | sed 's/^/dpkg -L brewlinger: /; s/$/ paths/'

    # Only the system's folder and the system's path, so a per-user copy cannot answer instead.
    step "lv2ls (LV2_PATH=/usr/lib/lv2)"
    LV2_PATH=/usr/lib/lv2 lv2ls | grep -Fx "$uri" || fail "lv2ls does not list $uri"
    step "brewlinger-render --version (PATH=/usr/bin:/bin)"
    [ "$(PATH=/usr/bin:/bin command -v brewlinger-render)" = /usr/bin/brewlinger-render ] || fail "brewlinger-render is not on the path"
    local shown
    shown=$(PATH=/usr/bin:/bin brewlinger-render --version)
    echo "$shown"
    [ "$shown" = "$version" ] || fail "brewlinger-render --version says '$shown', not $version"
    step "man -w brewlinger-render"
    man -w brewlinger-render | grep -Fx /usr/share/man/man1/brewlinger-render.1.gz || fail "man does not find brewlinger-render(1)"

    step "apt-get purge brewlinger"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge "${apt_options[@]}" brewlinger
    ! is_installed || fail "brewlinger is still installed"
    if dpkg -L brewlinger >/dev/null 2>&1; then
        fail "dpkg still knows files of brewlinger: $(dpkg -L brewlinger)"
    fi
    for path in "${installed_paths[@]}"; do
        [ ! -e "$path" ] || fail "$path is left after the purge"
    done
    if LV2_PATH=/usr/lib/lv2 lv2ls | grep -qFx "$uri"; then
        fail "lv2ls still lists $uri"
    fi
    echo "purged: dpkg -L brewlinger is empty, none of the ${#installed_paths[@]} installed paths is left"
}

case "$mode" in
    contents) contents "${@:4}" ;;
    install) install_and_remove "$4" ;;
    *) fail "unknown mode '$mode'" ;;
esac
