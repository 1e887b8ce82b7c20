// A small client of classic WebDriver (the HTTP protocol that
// WebKitWebDriver speaks), shaped as the part of puppeteer's Browser and Page
// that the page tests use, so that one table of cases drives every browser.
//
// What WebDriver classic lacks is made here: scripts run before a page's own
// are put into the page by the test's file server (`server.inject`), and so
// is a collector of the page's errors and console errors, which the test
// reads at its end.
'use strict';
const { spawn } = require('node:child_process');
const http = require('node:http');
const net = require('node:net');

const kElement = 'element-6066-11e4-a52e-4f735466cecf';
const kKeys = { Escape: '\uE00C', Enter: '\uE007' };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page's errors, uncaught rejections and console errors, kept in the page.
function collectPageErrors() {
  const errors = [];
  window.__pageErrors = errors;
  addEventListener('error', (event) => errors.push(String(event.message)));
  addEventListener('unhandledrejection', (event) => errors.push(String(event.reason)));
  const consoleError = console.error;
  console.error = function(...args) {
    errors.push(args.map(String).join(' '));
    return consoleError.apply(this, args);
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// One WebDriver command; resolves to its value, rejects with the driver's error.
function request(port, method, path, body) {
  const data = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
  return new Promise((resolve, reject) => {
    const call = http.request({ host: '127.0.0.1', port, method, path,
                                headers: data ? { 'Content-Type': 'application/json',
                                                  'Content-Length': data.length } : {} },
                              (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        let answer;
        try {
          answer = JSON.parse(Buffer.concat(chunks).toString('utf8') || '{}');
        } catch (error) {
          reject(new Error(`${method} ${path}: HTTP ${response.statusCode}, not JSON`));
          return;
        }
        const value = answer.value;
        if (value && value.error)
          reject(new Error(`${method} ${path}: ${value.error}: ${value.message}`));
        else
          resolve(value);
      });
    });
    call.on('error', reject);
    if (data) call.write(data);
    call.end();
  });
}

class Session {
  constructor(port, id) {
    this.port = port;
    this.id = id;
    this.current = null;  // the window handle commands go to
    this.queue = Promise.resolve();
  }

  // Commands run one at a time, each in the window it belongs to.
  command(handle, method, path, body) {
    const run = async () => {
      if (handle && this.current !== handle) {
        await request(this.port, 'POST', `/session/${this.id}/window`, { handle });
        this.current = handle;
      }
      return request(this.port, method, `/session/${this.id}${path}`, body);
    };
    const result = this.queue.then(run, run);
    this.queue = result.catch(() => {});
    return result;
  }
}

class WebDriverPage {
  constructor(browser, handle) {
    this.browserObject = browser;
    this.session = browser.session;
    this.handle = handle;
    this.injected = [];
    this.navigatedFrom = null;
    this.clicked = null;
    this.keyboard = {
      press: (key) => {
        const value = kKeys[key] || key;
        return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [
          { type: 'keyDown', value }, { type: 'keyUp', value }] }] });
      },
    };
  }

  browser() {
    return this.browserObject;
  }

  command(method, path, body) {
    return this.session.command(this.handle, method, path, body);
  }

  // Runs `source`, an expression whose value is a function, with `args` in the
  // page; resolves to what it returns (awaited when a promise).
  async run(source, args) {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(() => (${source}).apply(null, args)).then(
        (value) => done(value === undefined ? { undefined: true } : { value }),
        (error) => done({ error: String(error && error.stack || error) }));`;
    const answer = await this.command('POST', '/execute/async', { script, args });
    if (answer && answer.error) throw new Error(`in the page: ${answer.error}`);
    return !answer || answer.undefined ? undefined : answer.value;
  }

  evaluate(fn, ...args) {
    return this.run(fn.toString(), args);
  }

  $eval(selector, fn, ...args) {
    return this.run(`(selector, ...rest) => (${fn.toString()})(document.querySelector(selector), ...rest)`,
                    [selector, ...args]);
  }

  async waitForFunction(fn, options = {}, ...args) {
    const timeout = options.timeout ?? 30000;
    const polling = typeof options.polling === 'number' ? options.polling : 10;
    const end = Date.now() + timeout;
    for (;;) {
      let value = null;
      try {
        value = await this.run(fn.toString(), args);
      } catch (error) {
        // A page that is being replaced answers nothing for a moment.
        if (!/in the page|JavaScript|script|navigat|frame/i.test(String(error))) throw error;
      }
      if (value) return value;
      if (Date.now() > end) throw new Error(`waiting for ${fn} failed: ${timeout} ms exceeded`);
      await sleep(polling);
    }
  }

  waitForSelector(selector, options = {}) {
    return this.waitForFunction((s) => !!document.querySelector(s), options, selector);
  }

  async click(selector) {
    const element = await this.command('POST', '/element', { using: 'css selector', value: selector });
    this.navigatedFrom = await this.evaluate(() => performance.timeOrigin);
    const click = this.command('POST', `/element/${element[kElement]}/click`, {});
    this.clicked = click;
    return click;
  }

  // The next click loads a new document: resolves once it has loaded.
  async waitForNavigation() {
    while (!this.clicked) await sleep(10);
    await this.clicked.catch(() => {});
    const from = this.navigatedFrom;
    this.clicked = null;
    await this.waitForFunction((origin) => performance.timeOrigin !== origin &&
                               document.readyState === 'complete', { timeout: 30000 }, from);
  }

  async goto(url) {
    await this.command('POST', '/url', { url });
  }

  // Runs `fn` in every document this page loads from now on, before its scripts.
  evaluateOnNewDocument(fn) {
    const script = `(${fn.toString()})();`;
    this.injected.push(script);
    this.browserObject.server.inject.push(script);
  }

  // MiniBrowser's tabs all count as shown; a minimised window hides its page.
  minimize() {
    return this.command('POST', '/window/minimize', {});
  }

  restore(viewport) {
    return this.command('POST', '/window/rect', { width: viewport.width, height: viewport.height });
  }

  // The viewport as PNG bytes.
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  bringToFront() {
    return this.command('POST', '/window', { handle: this.handle });
  }

  async close() {
    for (const script of this.injected) {
      const inject = this.browserObject.server.inject;
      inject.splice(inject.indexOf(script), 1);
    }
    const left = await this.command('DELETE', '/window');
    // WebDriver goes on in no window until told which.
    this.session.current = null;
    if (left && left.length) await this.session.command(left[0], 'GET', '/window');
  }

  // The errors the page collected, in its present document.
  async pageErrors() {
    return (await this.evaluate(() => window.__pageErrors || [])) || [];
  }
}

// WebKitWebDriver on a free port, driving MiniBrowser; `env` goes to both (the
// driver starts the browser with its own environment). `server` is the test's
// file server, which puts the scripts WebDriver cannot run before a page's own
// into the page. A proxy on the file server's port reaches it by any name.
async function launchWebKit({ env, viewport, server, driver, browserBinary, browserArgs = [] }) {
  const port = await freePort();
  // A process group of its own, so that the browser it starts ends with it.
  const child = spawn(driver, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let driverLog = '';
  child.stderr.on('data', (chunk) => { driverLog = (driverLog + chunk).slice(-4000); });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const signalGroup = (signal) => {
    try {
      process.kill(-child.pid, signal);
    } catch {
      // already gone
    }
  };
  try {
    return await startSession({ port, child, exited, signalGroup, viewport, server, browserBinary, browserArgs,
                                log: () => driverLog });
  } catch (error) {
    signalGroup('SIGKILL');
    throw error;
  }
}

async function startSession({ port, child, exited, signalGroup, viewport, server, browserBinary, browserArgs,
                              log }) {
  for (let i = 0; ; ++i) {
    try {
      const status = await request(port, 'GET', '/status');
      if (status && status.ready) break;
    } catch (error) {
      if (i > 200 || child.exitCode !== null)
        throw new Error(`WebKitWebDriver did not start: ${log()}`);
    }
    await sleep(50);
  }
  server.inject.push(`(${collectPageErrors.toString()})();`);
  const { sessionId } = await request(port, 'POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': { binary: browserBinary, args: ['--automation', ...browserArgs] },
    proxy: { proxyType: 'manual', httpProxy: `127.0.0.1:${server.port}`, noProxy: [] },
    timeouts: { script: 60000, pageLoad: 60000, implicit: 0 },
  } } });
  const session = new Session(port, sessionId);
  const browser = {
    session,
    server,
    firstPage: null,
    process: () => child,
    pages: async () => [browser.firstPage],
    newPage: async () => {
      const { handle } = await session.command(null, 'POST', '/window/new', { type: 'tab' });
      return new WebDriverPage(browser, handle);
    },
    close: async () => {
      // A browser that no longer answers is not waited for long.
      await Promise.race([request(port, 'DELETE', `/session/${sessionId}`).catch(() => {}), sleep(10000)]);
      signalGroup('SIGTERM');
      await Promise.race([exited, sleep(5000)]);
      signalGroup('SIGKILL');
    },
  };
  const handle = await session.command(null, 'GET', '/window');
  session.current = handle;
  browser.firstPage = new WebDriverPage(browser, handle);
  await session.command(handle, 'POST', '/window/rect', { width: viewport.width, height: viewport.height })
    .catch(() => {});
  return browser;
}

module.exports = { launchWebKit };
