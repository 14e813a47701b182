#!/bin/sh
# The manual pages render without a warning, carry the project's version in their footer and
# have the sections a reader looks for.
. "$(dirname "$0")/common.sh"

for page in pennet penrun pennet-check pennet-spell pennet-editor; do
  file=$source/docs/$page.1
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  warnings=$(groff -man -ww -z "$file" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  head -n 1 "$file" | grep -q "\"pennet $version\"" || fail "$page.1: the footer does not name version $version"
  rendered=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT 'EXIT STATUS' DIAGNOSTICS EXAMPLES 'SEE ALSO'; do
    printf '%s\n' "$rendered" | grep -qx "$section" || fail "$page.1: no $section section"
  done
  long=$(printf '%s\n' "$rendered" | awk 'length > 80')
  [ -z "$long" ] || fail "$page.1: lines wider than 80 columns: $long"
done
echo "the manual pages render cleanly"
