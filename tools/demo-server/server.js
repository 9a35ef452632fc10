'use strict';
// Local demo backend: the REST API under /api, pictures under /static, and (when realtime.js is
// present) the realtime peer on the same port. Prints exactly one line on stdout once it listens:
//   DEMO_SERVER_READY <port>
// Everything else goes to stderr so that whoever starts it can read that line safely.

const fs = require('fs');
const http = require('http');
const path = require('path');
const crypto = require('crypto');
const express = require('express');
const multer = require('multer');
const seed = require('./seed');

// A fault answer for manual and end-to-end checks of how the app takes a broken answer:
// "METHOD /v1/path-prefix html" answers 200 with an HTML page and does nothing;
// "METHOD /v1/path-prefix cut" does the work and answers 200 with its JSON cut in half;
// "false", "500" and "422" do nothing and answer 200 {"status": false, "message": ...}, a 500, or
// a 422 with an `errors` object;
// "METHOD /v1/path-prefix slow:MS" does the work at once and holds its answer for MS milliseconds
// (a client that gives up first leaves the record stored);
// "METHOD /v1/path-prefix late:MS" holds the request for MS milliseconds, then does the work and
// answers: the write lands after a client that gave up has already read again (weak Wi-Fi);
// "METHOD /v1/path-prefix hold" holds the request until POST /__demo/release, then does the work
// and answers: the same, at a moment the caller picks instead of after a fixed time;
// "METHOD /v1/path-prefix lost" takes the request and neither does the work nor answers: a write
// lost on its way (the connection cut), which no wait will ever see stored.
const faultKinds = ['html', 'cut', 'false', '500', '422', 'hold', 'lost'];
function parseFault(text) {
  const [method, prefix, kind] = String(text).trim().split(/\s+/);
  const slow = /^(slow|late):(\d+)$/.exec(kind || '');
  if (!method || !prefix || !(faultKinds.includes(kind) || slow)) throw new Error(`bad --fault "${text}"`);
  if (slow) return { method: method.toUpperCase(), prefix, kind: slow[1], ms: Number(slow[2]) };
  return { method: method.toUpperCase(), prefix, kind };
}

function faultMiddleware(faults, held) {
  return (req, res, next) => {
    const fault = faults.find((f) => f.method === req.method && req.path.startsWith(f.prefix));
    if (!fault) return next();
    if (fault.kind === 'slow') {
      const end = res.end.bind(res);
      res.end = (...args) => {
        setTimeout(() => end(...args), fault.ms);
        return res;
      };
      return next();
    }
    if (fault.kind === 'late') {
      setTimeout(next, fault.ms);
      return undefined;
    }
    if (fault.kind === 'hold') {
      held.push(next);
      return undefined;
    }
    if (fault.kind === 'lost') return undefined;
    if (fault.kind === 'html') {
      return res.status(200).type('html').send('<!DOCTYPE html><html><body><h1>Service</h1></body></html>');
    }
    if (fault.kind === 'false') return res.status(200).json({ status: false, message: 'رفض الخادم الطلب' });
    if (fault.kind === '500') return res.status(500).json({ status: false, message: 'Server Error' });
    if (fault.kind === '422') {
      return res.status(422).json({ status: false, message: 'بيانات غير صالحة', errors: { name: ['الاسم غير صالح'] } });
    }
    res.json = (body) => {
      const text = JSON.stringify(body);
      return res.status(200).type('json').send(text.slice(0, Math.floor(text.length / 2)));
    };
    return next();
  };
}

function parseArgs(argv) {
  const opts = { port: 8080, tokenTtl: 30 * 24 * 3600, verbose: false, seedLarge: false, normalise: false, faults: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      const v = argv[++i];
      if (v === undefined) throw new Error(`missing value after ${a}`);
      return v;
    };
    if (a === '--port') opts.port = Number(value());
    else if (a === '--token-ttl') opts.tokenTtl = Number(value());
    else if (a === '--verbose') opts.verbose = true;
    else if (a === '--seed-large') opts.seedLarge = true;
    else if (a === '--normalise') opts.normalise = true;
    else if (a === '--fault') opts.faults.push(parseFault(value()));
    else throw new Error(`unknown argument ${a}`);
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error('bad --port');
  if (!(opts.tokenTtl > 0)) throw new Error('bad --token-ttl');
  return opts;
}

// An old token stays usable for this long after it was rotated, so that requests refused at the
// same moment can each refresh with it (clients do not coordinate their refreshes).
const ROTATION_GRACE_MS = 30 * 1000;
// How long after its expiry a token may still be exchanged for a new one.
const REFRESH_WINDOW_MS = 14 * 24 * 3600 * 1000;

function createContext(opts, baseUrl, publicDir) {
  const sessions = new Map(); // token -> { userId, expiresAt, revokedAt }
  const now = () => Date.now();

  const ctx = {
    baseUrl,
    publicDir,
    tokenTtlSeconds: opts.tokenTtl,
    // Writes are stored in the server's own form (normalise.js).
    normalise: opts.normalise,
    db: null,

    ok(res, data, extra) {
      return res.status(200).json({ status: true, message: '', data: data === undefined ? null : data, ...(extra || {}) });
    },
    fail(res, httpStatus, message, extra) {
      return res.status(httpStatus).json({ status: false, message, ...(extra || {}) });
    },
    staticUrl(rel) {
      return `${baseUrl}/static/${String(rel).replace(/^\/+/, '')}`;
    },

    issueToken(user) {
      const token = `${user.id}|${crypto.randomBytes(30).toString('base64url')}`;
      sessions.set(token, { userId: user.id, expiresAt: now() + opts.tokenTtl * 1000, revokedAt: null });
      return token;
    },
    revokeToken(token, graceMs = 0) {
      const s = sessions.get(token);
      if (s && s.revokedAt === null) s.revokedAt = now() + graceMs;
    },
    // The user a token signs in, or null when it was never issued, is revoked or has expired.
    userForToken(token) {
      const s = sessions.get(token);
      if (!s) return null;
      if (s.revokedAt !== null && now() >= s.revokedAt) return null;
      if (now() >= s.expiresAt) return null;
      return ctx.db.users.find((u) => u.id === s.userId) || null;
    },
    // Like userForToken, but an expired token still counts within the refresh window.
    userForRefresh(token) {
      const s = sessions.get(token);
      if (!s) return null;
      if (s.revokedAt !== null && now() >= s.revokedAt) return null;
      if (now() >= s.expiresAt + REFRESH_WINDOW_MS) return null;
      return ctx.db.users.find((u) => u.id === s.userId) || null;
    },
    rotationGraceMs: ROTATION_GRACE_MS,

    hashPassword(plain) {
      const salt = crypto.randomBytes(16);
      return `${salt.toString('hex')}:${crypto.scryptSync(String(plain), salt, 32).toString('hex')}`;
    },
    checkPassword(plain, stored) {
      const [saltHex, hashHex] = String(stored || '').split(':');
      if (!saltHex || !hashHex) return false;
      const want = Buffer.from(hashHex, 'hex');
      const got = crypto.scryptSync(String(plain), Buffer.from(saltHex, 'hex'), want.length);
      return crypto.timingSafeEqual(want, got);
    },

    bearerToken(req) {
      const h = req.get('authorization') || '';
      const m = /^Bearer\s+(.+)$/i.exec(h.trim());
      return m ? m[1].trim() : '';
    },

    requireAuth(req, res, next) {
      const token = ctx.bearerToken(req);
      const user = token ? ctx.userForToken(token) : null;
      if (!user) return res.status(401).json({ message: 'Unauthenticated.' });
      req.user = user;
      req.token = token;
      const header = (req.get('x-business-id') || '').trim();
      req.businessId = /^\d+$/.test(header) ? Number(header) : user.business_id;
      return next();
    },
  };
  return ctx;
}

function buildApp(ctx, routesDir, faults) {
  const app = express();
  const held = [];
  const requests = [];
  app.disable('x-powered-by');
  // Every API request as it came (method, path, query), for counting what a client asks: read by
  // GET /__demo/requests, emptied by DELETE /__demo/requests.
  app.use('/api', (req, _res, next) => {
    requests.push({ method: req.method, path: req.path, query: req.query });
    next();
  });
  app.get('/__demo/requests', (_req, res) => res.json({ status: true, requests }));
  app.delete('/__demo/requests', (_req, res) => {
    requests.splice(0, requests.length);
    res.json({ status: true });
  });
  app.use('/static', express.static(ctx.publicDir, { fallthrough: true }));

  // The fault switch at run time: PUT /__demo/faults with a JSON list of fault texts (as --fault
  // takes them) replaces the faults in force; an empty list ends them. Outside /api, so no client
  // of the API reaches it by a path of its own.
  app.put('/__demo/faults', express.json(), (req, res) => {
    try {
      const next = (Array.isArray(req.body) ? req.body : []).map(parseFault);
      faults.splice(0, faults.length, ...next);
      res.json({ status: true, faults: faults.length });
    } catch (e) {
      res.status(400).json({ status: false, message: e.message });
    }
  });

  // Lets every request a "hold" fault keeps go on, in the order they came; answers how many.
  app.post('/__demo/release', (_req, res) => {
    const going = held.splice(0, held.length);
    for (const next of going) next();
    res.json({ status: true, released: going.length });
  });

  // How many writes (any method but GET) reached the API at a path, for tests that count what a
  // screen sent: GET /__demo/writes?method=POST&prefix=/v1/store/orders/ answers the count since
  // the backend started.
  const writes = [];
  app.get('/__demo/writes', (req, res) => {
    const method = String(req.query.method || '').toUpperCase();
    const prefix = String(req.query.prefix || '');
    const count = writes.filter((w) => (!method || w.method === method) && w.path.startsWith(prefix)).length;
    res.json({ status: true, count });
  });

  const router = express.Router();
  router.use((req, _res, next) => {
    if (req.method !== 'GET') {
      writes.push({ method: req.method, path: req.path });
      if (writes.length > 10000) writes.splice(0, writes.length - 10000);
    }
    next();
  });
  router.use(express.json({ limit: '5mb' }));
  router.use(express.urlencoded({ extended: true, limit: '5mb' }));
  router.use(multer({ storage: multer.memoryStorage(), limits: { fileSize: 10 * 1024 * 1024 } }).any());
  // Multipart sends every value as text; an empty part stands for "no value", as JSON null would.
  router.use((req, _res, next) => {
    if (req.is('multipart/form-data') && req.body && typeof req.body === 'object') {
      for (const k of Object.keys(req.body)) if (req.body[k] === '') req.body[k] = null;
    }
    next();
  });
  // After the body is read: a held request must still carry its body once the client has gone.
  router.use(faultMiddleware(faults, held));

  const files = fs.existsSync(routesDir) ? fs.readdirSync(routesDir).filter((f) => f.endsWith('.js')).sort() : [];
  for (const f of files) require(path.join(routesDir, f))(router, ctx);

  router.use((req, res) => res.status(404).json({ message: `The route api${req.path} could not be found.` }));
  app.use('/api', router);

  app.use((req, res) => res.status(404).json({ message: 'Not Found' }));
  // Body parse errors and anything a route throws: a JSON answer, never an HTML page.
  // eslint-disable-next-line no-unused-vars
  app.use((err, req, res, _next) => {
    if (err && (err.type === 'entity.parse.failed' || err instanceof SyntaxError)) {
      return res.status(400).json({ status: false, message: 'Malformed JSON body.' });
    }
    if (err instanceof multer.MulterError) {
      return res.status(422).json({ status: false, message: err.message });
    }
    if (err && err.status && err.status < 500) {
      return res.status(err.status).json({ status: false, message: err.message || 'Bad request.' });
    }
    console.error('demo-server: error in', req.method, req.path, err && err.stack ? err.stack : err);
    return res.status(500).json({ status: false, message: 'Server Error' });
  });
  return app;
}

function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`demo-server: ${e.message}\nusage: node server.js [--port N] [--token-ttl SECONDS] [--verbose] [--seed-large] [--normalise] [--fault "METHOD PREFIX html|cut|false|500|422|slow:MS|late:MS|hold|lost"]...`);
    process.exit(2);
  }

  const publicDir = path.join(__dirname, 'public');
  const httpServer = http.createServer();
  httpServer.on('error', (e) => {
    console.error('demo-server:', e.message);
    process.exit(1);
  });

  // The base URL (and with it every seeded picture URL) is known only once the port is.
  httpServer.listen(opts.port, '127.0.0.1', () => {
    const port = httpServer.address().port;
    const ctx = createContext(opts, `http://127.0.0.1:${port}`, publicDir);
    ctx.db = seed(ctx);
    const app = buildApp(ctx, path.join(__dirname, 'routes'), opts.faults);
    // A store grown large, once every area has seeded its own rows.
    if (opts.seedLarge) require('./large_seed')(ctx.db);
    if (opts.verbose) httpServer.on('request', (req) => console.error('demo-server:', req.method, req.url));
    httpServer.on('request', app);

    const realtime = path.join(__dirname, 'realtime.js');
    if (fs.existsSync(realtime)) require(realtime)(httpServer, ctx);

    process.stdout.write(`DEMO_SERVER_READY ${port}\n`);
  });

  // Open websockets would keep close() waiting; a demo backend has nothing to flush.
  process.on('SIGTERM', () => process.exit(0));
  process.on('SIGINT', () => process.exit(0));
}

main();
