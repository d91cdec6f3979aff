#!/bin/bash
# Installs the pinned MCP client SDK (package-lock.json) into a cache outside
# the work tree, once per lock file, then runs client.mjs against the built
# quendry. Skips (exit 77) only when node is missing or the npm registry
# cannot be reached.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${QUENDRY_BINARY:-${1:-}}
cache=${QUENDRY_NPM_CACHE:-/var/cache/quendry-npm}

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "SKIP: node and npm are needed for the MCP client run"
    exit 77
fi

lock_hash=$(cat "$here/package.json" "$here/package-lock.json" | sha256sum | cut -c1-16)
dest="$cache/mcp-client-$lock_hash"
mkdir -p "$cache"
exec 9>"$cache/mcp-client.lock"
flock 9
if [[ ! -f "$dest/.installed" ]]; then
    rm -rf "$dest"
    mkdir -p "$dest"
    cp "$here/package.json" "$here/package-lock.json" "$dest/"
    log="$dest/npm-ci.log"
    if ! (cd "$dest" && timeout 300 npm ci --cache "$cache/npm" --prefer-offline --no-audit --no-fund) >"$log" 2>&1; then
        if grep -qiE 'ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|certificate|network|getaddrinfo' "$log"; then
            echo "SKIP: the npm registry cannot be reached, so the MCP client SDK could not be installed:"
            tail -n 5 "$log"
            exit 77
        fi
        cat "$log"
        exit 1
    fi
    touch "$dest/.installed"
fi
exec 9>&-

cp "$here/client.mjs" "$dest/client.mjs"
exec timeout 60 node "$dest/client.mjs" "$binary"
