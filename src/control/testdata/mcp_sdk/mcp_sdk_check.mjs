// Drives `lumaweave --mcp-stdio` with the official MCP client library, against a running copy of the
// program: initialise, list the tools, change the scene, and cancel a call that hangs on a slow socket.
//
//   node mcp_sdk_check.mjs <sdk folder> <lumaweave> <data folder> <control port>
//
// Prints one line per step and "mcp-sdk-check: all steps passed" at the end; exits 1 on the first failure.
import { createRequire } from 'node:module';
import net from 'node:net';
import path from 'node:path';

const [sdkDir, exe, dataDir, port] = process.argv.slice(2);
const sdk = createRequire(path.join(sdkDir, 'package.json'));
const { Client } = sdk('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = sdk('@modelcontextprotocol/sdk/client/stdio.js');

const expectedTools = ['status', 'next', 'prev', 'play', 'pause', 'black', 'white', 'scene', 'projector_open',
  'projector_close', 'calibrate', 'calibrate_super', 'calib_stop', 'calib_reset', 'exposure_lock',
  'exposure_unlock'];

function check(cond, what) {
  if (!cond) throw new Error(what);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(cond, ms, what) {
  const until = Date.now() + ms;
  while (!cond()) {
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await sleep(10);
  }
}

// One MCP session with its own child process; stderr is collected so that the test can show that the
// server writes nothing there.
async function session(ctlPort) {
  const transport = new StdioClientTransport({
    command: exe,
    args: ['--mcp-stdio'],
    env: { LOCALAPPDATA: dataDir, HOME: dataDir, LW_CTL_TEST_PORT: String(ctlPort) },
    stderr: 'pipe',
  });
  let stderr = '';
  transport.stderr.on('data', (d) => { stderr += d; });
  const client = new Client({ name: 'lumaweave-sdk-check', version: '1.0.0' });
  await client.connect(transport);
  let exit = null;
  transport._process?.once('exit', (code, signal) => { exit = { code, signal }; });
  return {
    client,
    async close() {
      await client.close();
      await waitFor(() => exit !== null, 5000, 'the MCP process to end');
      check(exit.code === 0 && exit.signal === null,
        `the MCP process ended on its own with status 0 (got ${JSON.stringify(exit)})`);
      check(stderr === '', 'nothing on standard error, got: ' + stderr);
    },
  };
}

function record(result) {
  check(Array.isArray(result.content) && result.content.length === 1 && result.content[0].type === 'text',
    'one text item in the tool result: ' + JSON.stringify(result));
  return JSON.parse(result.content[0].text);
}

async function main() {
  // 1. The running copy, through the library's client.
  const live = await session(port);
  const info = live.client.getServerVersion();
  check(info && info.name === 'lumaweave-local', 'server name: ' + JSON.stringify(info));
  console.log('initialised with', JSON.stringify(info));

  const { tools } = await live.client.listTools();
  check(JSON.stringify(tools.map((t) => t.name)) === JSON.stringify(expectedTools),
    'the 16 tools in order: ' + tools.map((t) => t.name).join(','));
  const scene = tools.find((t) => t.name === 'scene');
  check(JSON.stringify(scene.inputSchema.required) === '["index"]', 'scene requires index');
  console.log('listed', tools.length, 'tools');

  let r = await live.client.callTool({ name: 'scene', arguments: { index: 3 } });
  let rec = record(r);
  check(r.isError === false && rec.ok === true && rec.scene === 3 && rec.name === 'Finale',
    'scene 3 selected: ' + JSON.stringify(r));
  r = await live.client.callTool({ name: 'status' });
  rec = record(r);
  check(rec.scene === 3 && rec.scenes === 3 && rec.name === 'Finale', 'status shows scene 3: ' + JSON.stringify(rec));
  console.log('scene tool moved the player to', rec.scene, rec.name);

  r = await live.client.callTool({ name: 'next' });
  rec = record(r);
  check(rec.ok === true && rec.scene === 1 && rec.name === 'Opening', 'next wraps to scene 1: ' + JSON.stringify(rec));
  console.log('next tool wrapped to', rec.scene, rec.name);

  // A refused argument is a protocol error, not a tool result.
  let refused = null;
  try {
    await live.client.callTool({ name: 'scene', arguments: { index: 0 } });
  } catch (e) {
    refused = e;
  }
  check(refused && /Invalid tool arguments/.test(String(refused.message)), 'index 0 refused: ' + refused);
  await live.close();
  console.log('session closed cleanly');

  // 2. A socket that accepts the call and never answers: cancelling the call aborts its HTTP exchange.
  let conn = null;
  let request = '';
  let hungUp = false;
  const slow = net.createServer((s) => {
    conn = s;
    s.on('data', (d) => { request += d; });
    s.on('error', () => {});
    s.on('close', () => { hungUp = true; });
  });
  await new Promise((res) => slow.listen(0, '127.0.0.1', res));
  const stuck = await session(slow.address().port);
  const ac = new AbortController();
  const call = stuck.client.callTool({ name: 'status' }, undefined, { signal: ac.signal, timeout: 60000 });
  const outcome = call.then(() => 'answered', (e) => e);
  await waitFor(() => request.includes('\r\n\r\n'), 10000, 'the call to reach the slow socket');
  check(request.startsWith('GET /ctl/status HTTP/1.1\r\n'), 'the forwarded request: ' + request);
  ac.abort('test cancels the stuck call');
  const err = await outcome;
  check(err !== 'answered', 'the cancelled call did not answer');
  await waitFor(() => hungUp, 5000, 'the server to abort its request to the slow socket');
  console.log('cancelled call aborted its request to the slow socket');
  const t0 = Date.now();
  await stuck.client.ping();
  console.log('the session answers again after', Date.now() - t0, 'ms');
  await stuck.close();
  conn?.destroy();
  slow.close();
  console.log('mcp-sdk-check: all steps passed');
}

main().then(() => process.exit(0), (e) => {
  console.log('mcp-sdk-check FAILED:', e && e.stack ? e.stack : e);
  process.exit(1);
});
