"""The benchmarks: python3 -m bench.bench (Wine), python3 -m bench.native.bench_native."""
