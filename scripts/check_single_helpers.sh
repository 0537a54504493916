#!/usr/bin/env bash
# Finds exactly one definition of each shared helper in the program's sources: the bounded queue, the
# Base64 coder, the libcurl request path, HookSlot, the small linear solver, pi and the double-RGB colour.
# A second copy (or none) fails with the offending lines.
#
#   check_single_helpers.sh SRC_DIR [EXTRA_DIR...]   scans the folders, exit 1 on any helper not found once
#   check_single_helpers.sh --self-test SRC_DIR FIXTURE_DIR
#                                                    the fixture plants a second copy of every helper; the
#                                                    scan must then fail and name every one of them
set -u

scan() {
  local status=0
  # name | what counts as a definition (grep -P, one line) | which files (all: every source, prod: no tests)
  local -a checks=(
    'bounded queue|\b(class|struct)\s+\w*Queue\b(?!\s*;)|all'
    'base64 coder|EVP_EncodeBlock\(|EVP_DecodeBlock\(|BIO_f_base64|ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789|all'
    'libcurl request path|\bcurl_easy_perform\s*\(|curl_multi_perform\s*\(|all'
    'HookSlot|\b(class|struct)\s+HookSlot\b(?!\s*;)|all'
    'small linear solver|(?<![\w:])(bool|void|int|auto)\s+(solveAugmented|gauss\w*|solveLinear\w*|\w*[Ee]liminat\w*)\s*\([^;]*$|all'
    'pi|std::numbers::pi\b|\bM_PI\b|3\.14159|6\.28318|1\.5707963|\b(double|float)\s+k?[Pp][Ii]\s*=|prod'
    'double-RGB colour|\b(struct|class)\s+\w+\s*\{\s*double\s+r(\s*=\s*0(\.0)?)?\s*,\s*g(\s*=\s*0(\.0)?)?\s*,\s*b(\s*=\s*0(\.0)?)?\s*;|prod'
  )
  local files
  files=$(find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  local prodfiles
  prodfiles=$(printf '%s\n' "$files" | grep -v '_test\.cpp$')
  for c in "${checks[@]}"; do
    local name="${c%%|*}"
    local rest="${c#*|}"
    local which="${rest##*|}"
    local pattern="${rest%|*}"
    local set="$files"
    [[ "$which" == prod ]] && set="$prodfiles"
    local hits
    # Struct bodies are joined onto their opening line so a one-member-per-line colour is seen too.
    hits=$(printf '%s\n' "$set" | xargs -r awk '
      FNR == 1 { held = "" }
      /^[ \t]*(struct|class)[ \t]+[A-Za-z_0-9]+[ \t]*\{[ \t]*$/ { held = $0; heldLine = FNR; next }
      held != "" { print FILENAME ":" heldLine ": " held " " $0; held = ""; next }
      { print FILENAME ":" FNR ": " $0 }' | grep -P -- "^[^:]+:[0-9]+: .*(${pattern})")
    # One file is one definition, however many of its lines match.
    local n=0
    [[ -n "$hits" ]] && n=$(printf '%s\n' "$hits" | cut -d: -f1 | sort -u | wc -l)
    if [[ "$n" -ne 1 ]]; then
      echo "FAIL ${name}: defined in ${n} files, want exactly one"
      [[ -n "$hits" ]] && printf '%s\n' "$hits" | sed 's/^/  /'
      status=1
    else
      echo "ok   ${name}: $(printf '%s\n' "$hits" | head -1 | cut -d: -f1,2)"
    fi
  done
  return $status
}

if [[ "${1:-}" == "--self-test" ]]; then
  out=$(scan "$2" "$3")
  if [[ $? -eq 0 ]]; then
    echo "self-test: the scan passed although the fixture holds a second copy of every helper"
    exit 1
  fi
  missed=$(printf '%s\n' "$out" | grep -c '^ok ')
  if [[ "$missed" -ne 0 ]]; then
    printf '%s\n' "$out"
    echo "self-test: a planted copy went unnoticed"
    exit 1
  fi
  echo "self-test: every planted copy was found"
  exit 0
fi

scan "$@"
