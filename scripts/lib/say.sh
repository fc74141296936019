#!/usr/bin/env bash
# say MESSAGE...: prints a message of the scripts to stderr, so that stdout
# stays free for what a script produces. Source this file.

say() { printf '%s\n' "$*" >&2; }
