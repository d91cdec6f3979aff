// One session of a real MCP client against `quendry --mcp-server`: the
// official TypeScript SDK's client over its stdio transport connects, lists
// the tools, reads a dataset and searches messages in a small local copy.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const binary = process.argv[2];
assert.ok(binary, "usage: node client.mjs QUENDRY_BINARY");

const ns = "0123456789abcdef01234567";
const generation = `${ns}-00112233445566ff`;
const syncedAt = new Date().toISOString();

const home = fs.mkdtempSync(path.join(os.tmpdir(), "quendry-mcp-client-"));
const dataHome = path.join(home, "data");
const configHome = path.join(home, "config");
const root = path.join(dataHome, "quendry", "localdata");
const genDir = path.join(root, generation);
fs.mkdirSync(genDir, { recursive: true, mode: 0o700 });
fs.chmodSync(root, 0o700);
fs.chmodSync(genDir, 0o700);
fs.mkdirSync(path.join(configHome, "quendry"), { recursive: true });

const writePrivate = (file, value) => fs.writeFileSync(file, JSON.stringify(value), { mode: 0o600 });
const sleep = { nights: [1, 2, 3].map((i) => ({ day: `2026-07-0${i}`, hours: 6 + i })) };
const messages = {
  messages: [
    { role: "user", content: "How did I SLEEP?", ts: "2026-07-01T08:00:00Z" },
    { role: "assistant", content: "You slept seven hours.", ts: "2026-07-01T08:00:02Z" },
    { role: "user", content: "Thanks", ts: "2026-07-01T08:01:00Z" },
  ],
};
writePrivate(path.join(genDir, "sleep.json"), sleep);
writePrivate(path.join(genDir, "messages.json"), messages);
writePrivate(path.join(genDir, "profile.json"), { name: "Robin" });
const dataset = (name) => ({
  name,
  file: `${name}.json`,
  rows: null,
  bytes: fs.statSync(path.join(genDir, `${name}.json`)).size,
  syncedAt,
});
writePrivate(path.join(genDir, "manifest.json"), {
  schemaVersion: 1,
  namespace: generation,
  appVersion: "1.9.26",
  syncedAt,
  datasets: [dataset("sleep"), dataset("messages")],
  profile: { file: "profile.json", bytes: 16, syncedAt },
});
writePrivate(path.join(root, "current.json"), { schemaVersion: 1, namespace: generation, updatedAt: syncedAt });
writePrivate(path.join(configHome, "quendry", "local-data.json"), { [ns]: { copy_enabled: true, mcp_enabled: true } });

const transport = new StdioClientTransport({
  command: binary,
  args: ["--mcp-server"],
  env: { PATH: process.env.PATH ?? "/usr/bin:/bin", HOME: home, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome },
  stderr: "pipe",
});
let stderr = "";
transport.stderr?.on("data", (chunk) => (stderr += chunk));

const client = new Client({ name: "quendry-mcp-client-check", version: "1.0.0" });
try {
  await client.connect(transport);
  assert.equal(client.getServerVersion()?.name, "quendry-mcp");
  assert.match(client.getInstructions() ?? "", /^Quendry keeps a local copy/);

  const { tools } = await client.listTools();
  assert.deepEqual(
    tools.map((t) => t.name),
    ["list_datasets", "read_dataset", "get_profile", "search_messages"],
  );
  assert.deepEqual(tools[1].inputSchema.required, ["name"]);

  const read = await client.callTool({ name: "read_dataset", arguments: { name: "sleep", limit: 2 } });
  assert.equal(read.isError, false);
  const page = JSON.parse(read.content[0].text);
  assert.equal(page.key, "nights");
  assert.equal(page.total, 3);
  assert.equal(page.returned, 2);
  assert.equal(page.nextOffset, 2);
  assert.deepEqual(page.rows, sleep.nights.slice(0, 2));

  const found = await client.callTool({ name: "search_messages", arguments: { query: "slept" } });
  assert.equal(found.isError, false);
  const result = JSON.parse(found.content[0].text);
  assert.equal(result.matched, 1);
  assert.equal(result.messages[0].content, "You slept seven hours.");

  const sleepy = JSON.parse(
    (await client.callTool({ name: "search_messages", arguments: { query: "S" } })).content[0].text,
  );
  assert.deepEqual(
    sleepy.messages.map((m) => m.ts),
    ["2026-07-01T08:01:00Z", "2026-07-01T08:00:02Z", "2026-07-01T08:00:00Z"],
  );

  const unknown = client.callTool({ name: "read_dataset", arguments: {} });
  await assert.rejects(unknown, /read_dataset requires 'name'/);
} finally {
  await client.close();
  fs.rmSync(home, { recursive: true, force: true });
}
assert.equal(stderr, "quendry-mcp: ready\n");
console.log("mcp-client: connected, listed 4 tools, read a dataset page and searched messages");
