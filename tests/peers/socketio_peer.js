#!/usr/bin/env node
// Realtime peer for the C++ tests: a Socket.IO server on a free loopback port with short
// heartbeats, plus a small HTTP control surface on the same port that the test drives.
//
//   node socketio_peer.js [--ping-interval ms] [--ping-timeout ms]
//   prints "READY <port>" once listening.
//
// Control (JSON bodies and answers):
//   GET  /log        what the server saw: connections (handshake token, accepted, heartbeats,
//                    closed), channel requests (subscribe/unsubscribe with their payload), emits
//   POST /reset      forget the log and the refused tokens
//   POST /refuse     {token}: the handshake with this token is refused with an error
//   POST /broadcast  {channel, event, data}: sends (channel, data) as `event` to the room `channel`
//   POST /raw        {packet}: writes a raw Socket.IO packet text to every connected client
//   POST /drop       closes every client's underlying connection (the client sees a transport loss)
// Socket events: subscribe/unsubscribe {channel, auth} join/leave the room; "echo" sends its
// arguments back as "echo".

const http = require('http');
const { Server } = require('socket.io');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && process.argv[i + 1] ? Number(process.argv[i + 1]) : fallback;
}

const state = { connections: [], channels: [], emits: [], refused: new Set() };
let nextConnection = 1;

function readBody(req) {
  return new Promise((resolve) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => { text += chunk; });
    req.on('end', () => {
      try { resolve(text ? JSON.parse(text) : {}); } catch { resolve({}); }
    });
  });
}

function reply(res, status, value) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(value));
}

const httpServer = http.createServer(async (req, res) => {
  if (req.url.startsWith('/socket.io')) return; // handled by the realtime server
  const body = req.method === 'POST' ? await readBody(req) : {};
  switch (`${req.method} ${req.url}`) {
    case 'GET /log':
      return reply(res, 200, {
        connections: state.connections.map((c) => ({
          id: c.id, token: c.token, accepted: c.accepted, heartbeats: c.heartbeats, closed: c.closed,
        })),
        channels: state.channels,
        emits: state.emits,
      });
    case 'POST /reset':
      state.connections = []; state.channels = []; state.emits = []; state.refused.clear();
      return reply(res, 200, { ok: true });
    case 'POST /refuse':
      state.refused.add(String(body.token));
      return reply(res, 200, { ok: true });
    case 'POST /broadcast':
      io.to(String(body.channel)).emit(String(body.event), String(body.channel), body.data);
      return reply(res, 200, { ok: true });
    case 'POST /raw':
      for (const [, socket] of io.of('/').sockets) socket.conn.write(String(body.packet));
      return reply(res, 200, { ok: true });
    case 'POST /drop':
      for (const [, socket] of io.of('/').sockets) socket.conn.close();
      return reply(res, 200, { ok: true });
    default:
      return reply(res, 404, { error: 'unknown control request' });
  }
});

// Pings come often (tests count them), but a pong may take long: a client stalled for a moment on
// a loaded machine keeps its connection, and one that never answers still shows no heartbeats.
const io = new Server(httpServer, {
  transports: ['websocket'],
  pingInterval: option('--ping-interval', 300),
  pingTimeout: option('--ping-timeout', 5000),
});

io.use((socket, next) => {
  const token = socket.handshake.auth ? socket.handshake.auth.token : undefined;
  const record = { id: nextConnection++, token: token === undefined ? null : token, accepted: false,
    heartbeats: 0, closed: false };
  state.connections.push(record);
  socket.conn.on('heartbeat', () => { record.heartbeats += 1; });
  socket.conn.on('close', () => { record.closed = true; });
  if (typeof token !== 'string' || token === '' || state.refused.has(token)) {
    return next(new Error('unauthorized'));
  }
  record.accepted = true;
  socket.data.record = record;
  return next();
});

io.on('connection', (socket) => {
  const connection = socket.data.record.id;
  for (const type of ['subscribe', 'unsubscribe']) {
    socket.on(type, (payload) => {
      const channel = payload && typeof payload.channel === 'string' ? payload.channel : null;
      state.channels.push({ connection, type, channel, payload: payload === undefined ? null : payload });
      if (!channel) return;
      if (type === 'subscribe') socket.join(channel); else socket.leave(channel);
    });
  }
  socket.on('echo', (...args) => {
    state.emits.push({ connection, event: 'echo', args });
    socket.emit('echo', ...args);
  });
});

httpServer.listen(0, '127.0.0.1', () => {
  process.stdout.write(`READY ${httpServer.address().port}\n`);
});

// The test closes our stdin (or kills us) when it is done.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
