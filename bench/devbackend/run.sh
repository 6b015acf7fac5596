#!/usr/bin/env bash
# Requests per second of the dev backend on loopback, measured with wrk:
#   baseline      GET /auth/v1/health (routing, logging, no database)
#   list-chats    the client's chat list read, over a user with 50 chats
#   insert-msg    the client's addChatMessage write into one chat
# Usage: bench/devbackend/run.sh [BINARY] (default build/dev-backend/quorvel-dev-backend)
# Settings: CONNECTIONS (default 8), THREADS (2), DURATION (10s).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/dev-backend/quorvel-dev-backend}
connections=${CONNECTIONS:-8}
threads=${THREADS:-2}
duration=${DURATION:-10s}

work=$(mktemp -d)
"$bin" --listen 127.0.0.1:0 --port-file "$work/port" --db "$work/bench.sqlite3" --log-level warn \
  >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$work/port")"
anon=$("$bin" --print-anon-key)

json() { python3 -c "import json,sys; print(json.load(sys.stdin)$1)"; }
post() { curl -sf -X POST "$base$1" -H "apikey: $anon" -H "Content-Type: application/json" "${@:3}" -d "$2"; }

post /auth/v1/signup '{"email":"bench@example.com","password":"bench-pass-1"}' >/dev/null
session=$(post '/auth/v1/token?grant_type=password' '{"email":"bench@example.com","password":"bench-pass-1"}')
token=$(json "['access_token']" <<<"$session")
user=$(json "['user']['id']" <<<"$session")
auth=(-H "Authorization: Bearer $token" -H "Content-Profile: public")
for i in $(seq 50); do
  post /rest/v1/quorvnest_chats "{\"user_id\":\"$user\",\"title\":\"Chat $i\"}" "${auth[@]}"
done
chat=$(post '/rest/v1/quorvnest_chats?select=*' "{\"user_id\":\"$user\",\"title\":\"Bench chat\"}" "${auth[@]}" \
  -H "Prefer: return=representation" -H "Accept: application/vnd.pgrst.object+json" | json "['id']")

run() {
  local name=$1 method=$2 path=$3 body=${4:-}
  echo "== $name: $method $path ($connections connections, $threads threads, $duration)"
  BENCH_METHOD=$method BENCH_PATH=$path BENCH_BODY=$body BENCH_APIKEY=$anon BENCH_TOKEN=$token \
    wrk -t"$threads" -c"$connections" -d"$duration" --latency -s "$here/request.lua" "$base" |
    grep -E 'Requests/sec|Latency|50%|99%|non-2xx|Socket errors'
}

run baseline GET /auth/v1/health
run list-chats GET '/rest/v1/quorvnest_chats?select=id%2Ctitle%2Ccreated_at&order=created_at.desc'
run insert-msg POST /rest/v1/quorvnest_messages "{\"chat_id\":\"$chat\",\"role\":\"user\",\"content\":\"Hello from the benchmark\"}"
