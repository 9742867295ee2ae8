# Sourced by the format fuzz scripts (tools/fuzz_shapefile.sh, fuzz_kml_gpx.sh,
# fuzz_mifmid.sh, fuzz_dxf.sh and fuzz_geoconcept.sh), which set $top to the source
# folder.
#   fuzz_formats_build <entry> <binary>
# compiles the libFuzzer program of one harness entry point with clang, with every
# source of core, geodesy and formats and every harness of tests/formats.

fuzz_formats_build() {
  local entry=$1 binary=$2
  local cxx=${CXX:-clang++-14}
  if ! command -v "$cxx" >/dev/null; then
    echo "$cxx is missing (apt-get install clang-14 libclang-rt-14-dev)" >&2
    exit 1
  fi
  "$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DVELMOR_FUZZ_TARGET="$entry" -I"$top/core" -I"$top/geodesy" -I"$top/formats" \
    -I"$top/tests/formats" -I"$top/tests/common" "$top"/core/X*.cpp "$top"/geodesy/X*.cpp "$top"/formats/X*.cpp \
    "$top"/tests/formats/*FuzzTargets.cpp "$top/tests/formats/fuzz/fuzz_target.cpp" -o "$binary"
}

# fuzz_formats_run <binary> <folder> <seconds>: the folder holds corpus/ and crashes/.
# The allocation limit is what a small input could justify, with room for the readers'
# buffers; a slower input than a second counts as a failure.
fuzz_formats_run() {
  local binary=$1 folder=$2 seconds=$3
  cd "$folder"
  "$binary" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=64 \
    -max_len=65536 -artifact_prefix="$folder/crashes/" corpus
}
