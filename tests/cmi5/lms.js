// Shared by the cmi5 course's tests and its load bench: a learning record
// store (npm xapi-statements, its memory store and test sign-in) and, in
// front of it, a small platform that launches the unzipped course as a cmi5
// platform does.  The store has no State API and no fetch address: the
// platform gives those, and passes statements on to the store, checking the
// launch's token first, as a platform that proxies its store does.
'use strict';
const { fork } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const STORE_AUTH = 'Basic dGVzdDp0ZXN0';
const XAPI = { 'X-Experience-API-Version': '1.0.3', Authorization: STORE_AUTH };
const CMI5 = 'https://w3id.org/xapi/cmi5/';
const SESSION = `${CMI5}context/extensions/sessionid`;

// The store on 127.0.0.1 (loopback.js), in a folder of its own.
async function startStore() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-lrs-'));
  const logs = path.join(dir, 'logs');
  fs.mkdirSync(logs);
  const server = require.resolve('xapi-statements/dist/server.js');
  const child = fork(server, [], {
    cwd: dir,
    execArgv: ['-r', path.join(__dirname, 'loopback.js')],
    env: { ...process.env, AUTH_REPO: 'test', EVENTS_REPO: 'test', MODELS_REPO: 'memory', STORAGE_REPO: 'local',
           FS_LOCAL_STORAGE_DIR: path.join(dir, 'files'), EXPRESS_PORT: '0', EXPRESS_MORGAN_DIRECTORY: logs },
    stdio: ['ignore', 'ignore', 'pipe', 'ipc'],
  });
  let said = '';
  child.stderr.on('data', (d) => { said += d; });
  const port = await new Promise((resolve, reject) => {
    child.on('message', (m) => { if (m && m.port) resolve(m.port); });
    child.on('exit', (code) => reject(new Error(`the record store stopped (${code}) before it listened: ${said}`)));
  });
  const url = `http://127.0.0.1:${port}/xAPI/`;
  return {
    url,
    // Every statement of a registration, in the order the store took them.
    async statements(registration) {
      const all = [];
      let next = `${url}statements?${new URLSearchParams({ registration, ascending: 'true', limit: '500' })}`;
      while (next) {
        const response = await fetch(next, { headers: XAPI });
        if (!response.ok) throw new Error(`the store answered ${response.status}: ${await response.text()}`);
        const page = await response.json();
        all.push(...page.statements);
        next = page.more ? new URL(page.more, url).href : null;
      }
      return all;
    },
    async stop() {
      if (child.exitCode === null) {
        const gone = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await gone;
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The course's ids from its cmi5.xml.
function courseIds(dir) {
  const xml = fs.readFileSync(path.join(dir, 'cmi5.xml'), 'utf8');
  const course = /<course\s+id="([^"]+)"/.exec(xml), au = /<au\s+id="([^"]+)"[^>]*>/.exec(xml);
  const url = /<url>([^<]+)<\/url>/.exec(xml);
  return { course: course && course[1], au: au && au[1], auTag: au && au[0], url: url && url[1] };
}

const uuid = () => crypto.randomUUID();

// The platform: the unzipped course under /content/, each launch's fetch
// address, its launch data, and the store behind /xapi/.  A launch's
// `faults`, when set, is asked of each of its statements requests: 'fail'
// answers it 503 without passing it on, 'drop' passes it on and then
// answers 502, as a proxy does that lost the store's answer: the page does
// not know that it was stored.
class Platform {
  constructor(store, dir) {
    this.store = store;
    this.dir = dir;
    this.ids = courseIds(dir);
    this.launches = new Map();  // token and fetch key: the launch
    this.states = new Map();
    this.requests = { statements: 0, failed: 0, dropped: 0 };
    this.server = http.createServer((q, r) => this.serve(q, r).catch((e) => {
      r.writeHead(500);
      r.end(String(e.stack));
    }));
  }

  async listen() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
    return this;
  }

  close() {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }

  // A learner's launch, as the platform makes it: the launched statement
  // first, the launch data in the state store, then the address to open.
  // `address` changes the address's parameters (to make a broken launch).
  // `again`: an earlier launch whose learner and registration this one
  // goes on with.
  async launch(name, { launchMode = 'Normal', address, faults, again, masteryScore } = {}) {
    const registration = again ? again.registration : uuid(), sessionId = uuid();
    const token = crypto.randomBytes(18).toString('base64url');
    const actor = again ? again.actor : { objectType: 'Agent', name, account: { homePage: this.origin, name: name.toLowerCase() } };
    const contextTemplate = {
      contextActivities: { grouping: [{ objectType: 'Activity', id: this.ids.au }] },
      extensions: { [SESSION]: sessionId },
    };
    const launch = { registration, sessionId, token, actor, fetchKey: uuid(), fetched: false, contextTemplate, faults, masteryScore };
    this.launches.set(launch.fetchKey, launch);
    this.launches.set(token, launch);
    const launchData = { contextTemplate, launchMode, moveOn: 'Completed', returnURL: `${this.origin}/course`, launchMethod: 'AnyWindow', masteryScore };
    this.states.set(this.stateKey(this.ids.au, actor, registration, 'LMS.LaunchData'), JSON.stringify(launchData));
    const params = {
      endpoint: `${this.origin}/xapi/`, fetch: `${this.origin}/fetch/${launch.fetchKey}`, actor: JSON.stringify(actor),
      registration, activityId: this.ids.au,
    };
    if (address) address(params);
    launch.url = `${this.origin}/content/${this.ids.url}?${new URLSearchParams(params)}`;
    await this.toStore([{
      id: uuid(), timestamp: new Date().toISOString(), actor,
      verb: { id: 'http://adlnet.gov/expapi/verbs/launched', display: { 'en-US': 'launched' } },
      object: { objectType: 'Activity', id: this.ids.au },
      context: {
        ...JSON.parse(JSON.stringify(contextTemplate)), registration,
        contextActivities: { ...contextTemplate.contextActivities, category: [{ id: `${CMI5}context/categories/cmi5` }] },
        extensions: { ...contextTemplate.extensions, [`${CMI5}context/extensions/launchmode`]: launchMode,
                      [`${CMI5}context/extensions/launchurl`]: launch.url.split('?')[0],
                      [`${CMI5}context/extensions/moveon`]: 'Completed',
                      ...(masteryScore === undefined ? {} : { [`${CMI5}context/extensions/masteryscore`]: masteryScore }) },
      },
    }]);
    return launch;
  }

  stateKey(activityId, agent, registration, stateId) {
    return JSON.stringify([activityId, typeof agent === 'string' ? JSON.parse(agent) : agent, registration, stateId]);
  }

  // A state document kept for a launch (the score file, say), as bytes.
  state(launch, stateId) {
    return this.states.get(this.stateKey(this.ids.au, launch.actor, launch.registration, stateId));
  }

  async toStore(statements) {
    const response = await fetch(`${this.store.url}statements`, {
      method: 'POST', headers: { ...XAPI, 'Content-Type': 'application/json' }, body: JSON.stringify(statements),
    });
    if (!response.ok) throw new Error(`the store refused the platform's statement: ${response.status} ${await response.text()}`);
  }

  async serve(request, response) {
    const url = new URL(request.url, this.origin);
    const body = await new Promise((resolve) => {
      const parts = [];
      request.on('data', (d) => parts.push(d));
      request.on('end', () => resolve(Buffer.concat(parts)));
    });
    const answer = (status, text, type = 'application/json') => {
      response.writeHead(status, { 'Content-Type': type });
      response.end(text);
    };
    let m = /^\/content\/([\w.-]+)$/.exec(url.pathname);
    if (m && request.method === 'GET') {
      const file = path.join(this.dir, m[1]);
      if (!fs.existsSync(file)) return answer(404, '');
      return answer(200, fs.readFileSync(file), m[1].endsWith('.html') ? 'text/html' : 'application/xml');
    }
    m = /^\/fetch\/([\w-]+)$/.exec(url.pathname);
    if (m && request.method === 'POST') {
      const launch = this.launches.get(m[1]);
      if (!launch) return answer(200, JSON.stringify({ 'error-code': '3', 'error-text': 'General Application Error' }));
      // The token once: a second call is refused, as the profile says.
      if (launch.fetched) return answer(200, JSON.stringify({ 'error-code': '1', 'error-text': 'Already in Use' }));
      launch.fetched = true;
      return answer(200, JSON.stringify({ 'auth-token': launch.token }));
    }
    if (!url.pathname.startsWith('/xapi/')) return answer(404, '');
    const auth = /^Basic (.+)$/.exec(request.headers.authorization || '');
    const launch = auth && this.launches.get(auth[1]);
    if (!launch || launch.token !== auth[1]) return answer(401, '{"message":"unknown token"}');
    if (request.headers['x-experience-api-version'] !== '1.0.3') return answer(400, '{"message":"no xAPI version"}');
    const route = url.pathname.slice('/xapi/'.length);
    if (route === 'activities/state') {
      const q = url.searchParams;
      const key = this.stateKey(q.get('activityId'), q.get('agent'), q.get('registration'), q.get('stateId'));
      if (request.method === 'GET') {
        if (!this.states.has(key)) return answer(404, '');
        return answer(200, this.states.get(key), q.get('stateId') === 'LMS.LaunchData' ? 'application/json' : 'application/octet-stream');
      }
      if (request.method === 'PUT') {
        if (q.get('stateId') === 'LMS.LaunchData') return answer(403, '{"message":"the launch data is the platform\'s"}');
        this.states.set(key, body);
        return answer(204, '');
      }
      return answer(405, '');
    }
    if (route === 'agents/profile') return answer(404, '');
    // The launch's own statements only.
    if (route === 'statements' && request.method === 'GET') {
      const q = url.searchParams;
      if (q.get('registration') !== launch.registration || !q.get('agent') ||
          JSON.stringify(JSON.parse(q.get('agent'))) !== JSON.stringify(launch.actor)) {
        return answer(403, '{"message":"not this launch\'s learner or registration"}');
      }
      const passed = await fetch(`${this.store.url}statements?${q}`, { headers: XAPI });
      return answer(passed.status, await passed.text());
    }
    if (route === 'statements' && request.method === 'POST') {
      ++this.requests.statements;
      const fault = launch.faults && launch.faults(body);
      if (fault === 'fail') {
        ++this.requests.failed;
        return answer(503, '{"message":"the store is busy"}');
      }
      // A platform checks who is saying what: only this launch's learner
      // and registration.
      const statements = [].concat(JSON.parse(body.toString('utf8')));
      if (statements.some((s) => JSON.stringify(s.actor) !== JSON.stringify(launch.actor) || !s.context ||
                          s.context.registration !== launch.registration)) {
        return answer(403, '{"message":"not this launch\'s learner or registration"}');
      }
      const passed = await fetch(`${this.store.url}statements`, {
        method: 'POST', headers: { ...XAPI, 'Content-Type': 'application/json' }, body,
      });
      const text = await passed.text();
      if (fault === 'drop') {
        ++this.requests.dropped;
        return answer(502, '{"message":"no answer from the store"}');
      }
      return answer(passed.status, text);
    }
    return answer(404, '');
  }
}

module.exports = { startStore, Platform, courseIds, SESSION, CMI5 };
