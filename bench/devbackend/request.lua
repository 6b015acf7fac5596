-- One table request for wrk, built from the environment:
-- BENCH_METHOD, BENCH_PATH, BENCH_BODY, BENCH_APIKEY, BENCH_TOKEN.
wrk.method = os.getenv("BENCH_METHOD") or "GET"
wrk.path = os.getenv("BENCH_PATH")
local body = os.getenv("BENCH_BODY")
if body and body ~= "" then wrk.body = body end
wrk.headers["apikey"] = os.getenv("BENCH_APIKEY")
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
wrk.headers["X-Client-Info"] = "quorvel-bench/0.1.2; runtime=web"
if wrk.method == "GET" then
  wrk.headers["Accept-Profile"] = "public"
else
  wrk.headers["Content-Profile"] = "public"
  wrk.headers["Content-Type"] = "application/json"
end

local failures = 0
response = function(status, headers, body)
  if status >= 300 then failures = failures + 1 end
end
done = function(summary, latency, requests)
  io.write(string.format("non-2xx answers: %d\n", failures))
end
