#!/usr/bin/env bash
# Fails when a source outside tests/ (and outside build folders) names a call that
# would accept an invalid server certificate or replace the process-wide TLS setup.
set -uo pipefail
top=${1:?usage: check_tls_bypass.sh SOURCE_FOLDER}
found=$(grep -rnE 'ignoreSslErrors|VerifyNone|setDefaultConfiguration' "$top" \
  --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.cc' \
  --exclude-dir=tests --exclude-dir=.git --exclude-dir='build*')
if [ -n "$found" ]; then
  echo "certificate checks must stay on; found:" >&2
  echo "$found" >&2
  exit 1
fi
echo "no certificate bypass outside the tests"
