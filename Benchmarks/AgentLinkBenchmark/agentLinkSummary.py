#!/usr/bin/env python3
"""The agent link's figures of one scripts/bench.sh run, as ratios.

Reads the JSON output of AgentLinkBenchmark (Google Benchmark, medians of its repetitions; the
sequential latencies of the link, the floor and the breakdowns come from one benchmark that takes
them in turns) and of
jsonrpcReference.mjs (vscode-jsonrpc against the same stand-in agent) and prints the comparison
with the goals: at least 4 times vscode-jsonrpc's round trips per second with requests in flight,
and a sequential p50 within 1.5 times the pipe floor (cat).

Usage: agentLinkSummary.py <AgentLinkBenchmark.json> <vscode-jsonrpc.json>
"""
import json
import sys


def medians(path):
    figures = {}
    for entry in json.load(open(path))["benchmarks"]:
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        name = entry.get("run_name", entry["name"])
        name = "/".join(part for part in name.split("/") if part != "real_time" and not part.startswith("repeats:"))
        figures[name] = entry
    return figures


def main():
    ours = medians(sys.argv[1])
    reference = json.load(open(sys.argv[2]))
    sequential = ours.get("BM_SequentialRoundTrips")
    connection = {n: ours.get(f"BM_ConnectionToStandInAgent/{n}") for n in (16, 256)}
    floor = {n: ours.get(f"BM_PipeFloorThroughCat/{n}") for n in (16, 256)}
    if not all(connection.values()) or not sequential:
        print("agent link: the benchmark's entries are missing (filtered out?)")
        return 0

    rows = [
        ("sequential p50 (µs)", sequential["p50_us"], reference["sequential"]["p50_us"], sequential["floor_p50_us"]),
        ("sequential p99 (µs)", sequential["p99_us"], reference["sequential"]["p99_us"], sequential["floor_p99_us"]),
        ("16 in flight (round trips/s)", connection[16]["items_per_second"], reference["in_flight_16"]["per_second"],
         floor[16]["items_per_second"] if floor[16] else float("nan")),
        ("256 in flight (round trips/s)", connection[256]["items_per_second"], reference["in_flight_256"]["per_second"],
         floor[256]["items_per_second"] if floor[256] else float("nan")),
    ]
    print(f"{'':32}{'agent link':>12}{'vscode-jsonrpc':>16}{'ratio':>8}{'pipe floor':>12}{'ratio':>8}")
    for label, value, other, base in rows:
        print(f"{label:32}{value:12.1f}{other:16.1f}{value / other:8.2f}{base:12.1f}{value / base:8.2f}")
    for label, prefix in (("stand-in agent, blocking client", "agent_"), ("framed process channel over cat", "transport_")):
        p50 = sequential[prefix + "p50_us"]
        print(f"{label}: p50 {p50:.1f} µs ({p50 / sequential['floor_p50_us']:.2f} x the pipe floor)")
    print(f"host processor time per sequential round trip: agent link {sequential['cpu_us']:.1f} µs, "
          f"transport {sequential['transport_cpu_us']:.1f} µs, pipe floor's client {sequential['floor_cpu_us']:.1f} µs")

    throughput_ok = all(connection[n]["items_per_second"] >= 4 * reference[f"in_flight_{n}"]["per_second"] for n in (16, 256))
    latency_ok = sequential["p50_us"] <= 1.5 * sequential["floor_p50_us"]
    print(f"goal, >= 4 x vscode-jsonrpc with 16 and 256 in flight: {'met' if throughput_ok else 'missed'}")
    print(f"goal, sequential p50 <= 1.5 x the pipe floor: {'met' if latency_ok else 'missed'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
