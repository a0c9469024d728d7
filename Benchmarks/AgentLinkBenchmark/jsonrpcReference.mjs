// The reference for the agent link: the npm package vscode-jsonrpc (Node) drives the same workload
// as AgentLinkBenchmark against the same stand-in agent in echo mode: the same request
// ("ferrowin/check_update" with the same params, about 130 bytes framed), one at a time
// (latency p50 and p99) and with 16 and 256 requests kept in flight (round trips per second).
// Prints one JSON object; each figure is the median of nine runs, each run with an agent of its
// own, so that where the scheduler happens to place Node and the agent is pooled over the runs as
// AgentLinkBenchmark pools it over its repetitions.
//
// Usage: node jsonrpcReference.mjs <path of the StandInAgent executable>

import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const rpc = require('vscode-jsonrpc/node');

const agentPath = process.argv[2];
if (!agentPath) {
  console.error('usage: node jsonrpcReference.mjs <StandInAgent>');
  process.exit(2);
}

const method = 'ferrowin/check_update';
const params = { pluginVersion: '1.4.0', ideVersion: '15.2', force: false };
const requestsPerRun = 4096 * 4;
const sequentialRuns = 20000;
const runs = 9;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const quantile = (sorted, q) => sorted[Math.floor(q * (sorted.length - 1))];

async function sequential(connection) {
  const latencies = [];
  const start = process.hrtime.bigint();
  for (let i = 0; i < sequentialRuns; i++) {
    const before = process.hrtime.bigint();
    await connection.sendRequest(method, params);
    latencies.push(Number(process.hrtime.bigint() - before) / 1000);
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  latencies.sort((a, b) => a - b);
  return { p50_us: quantile(latencies, 0.5), p99_us: quantile(latencies, 0.99), per_second: sequentialRuns / seconds };
}

async function pipelined(connection, inFlight) {
  let remaining = requestsPerRun;
  const requester = async () => {
    while (remaining > 0) {
      remaining--;
      await connection.sendRequest(method, params);
    }
  };
  const start = process.hrtime.bigint();
  await Promise.all(Array.from({ length: inFlight }, requester));
  return { per_second: requestsPerRun / (Number(process.hrtime.bigint() - start) / 1e9) };
}

// Starts an agent, runs the work with a connection to it, and ends the agent.
async function withAgent(env, work) {
  const agent = spawn(agentPath, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(agent.stdout), new rpc.StreamMessageWriter(agent.stdin));
  connection.listen();
  try {
    return await work(connection);
  } finally {
    connection.dispose();
    agent.stdin.end();
    await new Promise((resolve) => agent.on('exit', resolve));
  }
}

async function main() {
  const folder = mkdtempSync(join(tmpdir(), 'agent-link-reference-'));
  const script = join(folder, 'echo.json');
  writeFileSync(script, '{"echo": true}');
  const env = { ...process.env, STAND_IN_AGENT_SCRIPT: script };
  delete env.STAND_IN_AGENT_LOG;

  // Warm-up: the JIT compiles the paths before anything is measured.
  await withAgent(env, async (connection) => {
    for (let i = 0; i < 2000; i++) await connection.sendRequest(method, params);
    await pipelined(connection, 16);
  });
  const sequentialResults = [];
  const inFlight16 = [];
  const inFlight256 = [];
  for (let run = 0; run < runs; run++) {
    await withAgent(env, async (connection) => {
      sequentialResults.push(await sequential(connection));
      inFlight16.push((await pipelined(connection, 16)).per_second);
      inFlight256.push((await pipelined(connection, 256)).per_second);
    });
  }
  const result = {
    version: JSON.parse(readFileSync(join(dirname(require.resolve('vscode-jsonrpc/node')), '..', '..', 'package.json'))).version,
    node: process.version,
    sequential: {
      p50_us: median(sequentialResults.map((r) => r.p50_us)),
      p99_us: median(sequentialResults.map((r) => r.p99_us)),
      per_second: median(sequentialResults.map((r) => r.per_second)),
    },
    in_flight_16: { per_second: median(inFlight16) },
    in_flight_256: { per_second: median(inFlight256) },
  };
  process.stdout.write(JSON.stringify(result, null, 2) + '\n');
  rmSync(folder, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
