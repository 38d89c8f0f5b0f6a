// biorhythm-serve's page in Debian's Chromium, driven by puppeteer-core: the form filled and
// submitted by keys and clicks, the chart's bytes against biorhythm-render's, the table and the
// critical days against /v1/chart.json, refusals, both languages, the twelve months, the
// calendar's links, no script error or policy violation, and axe-core finding no WCAG 2.2 AA
// violation on any of the pages. Screenshots go to the artefact folder.
//
// Usage: node page_test.js BIORHYTHM_SERVE BIORHYTHM_RENDER ARTEFACT_DIR
// The browser is BIORHYTHM_CHROMIUM, else chromium on PATH. Every wait is for an event (a line,
// a navigation, a load); the time limits only keep a broken service from hanging the test.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const [serveBinary, renderBinary, artefacts] = process.argv.slice(2);
const LIMIT = 60000;  // ms: what no wait takes unless something is broken
const NAME = 'J\u00e1n <script>window.injected = 1</script> Nov\u00e1k';
const SK = 'Zadane vstupne udaje su chybne!';

function findChromium() {
  if (process.env.BIORHYTHM_CHROMIUM) {
    return process.env.BIORHYTHM_CHROMIUM;
  }
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    if (fs.existsSync(candidate)) {
      return candidate;
    }
  }
  throw new Error('no chromium on PATH; set BIORHYTHM_CHROMIUM');
}

// The service on an ephemeral loopback port; resolves once it says where it listens.
function startService() {
  const service = childProcess.spawn(serveBinary, ['--listen', '127.0.0.1:0'],
                                     {stdio: ['ignore', 'ignore', 'pipe']});
  let log = '';
  const exited = new Promise((resolve) => service.on('exit', (code, signal) => resolve({code, signal})));
  const port = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the service did not listen: ' + log)), LIMIT);
    service.stderr.on('data', (chunk) => {
      log += chunk.toString('utf8');
      const found = /biorhythm-serve: listening on .*:(\d+)\s*$/m.exec(log);
      if (found) {
        clearTimeout(timer);
        resolve(Number(found[1]));
      }
    });
    service.on('exit', () => reject(new Error('the service ended: ' + log)));
  });
  return {service, port, exited, log: () => log};
}

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.get(url, {headers}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks)}));
    });
    request.setTimeout(LIMIT, () => request.destroy(new Error('timed out: ' + url)));
    request.on('error', reject);
  });
}

function render(args) {
  const result = childProcess.spawnSync(renderBinary, args, {timeout: LIMIT});
  assert.equal(result.status, 0, 'biorhythm-render ' + args.join(' ') + ': ' + result.stderr);
  return result.stdout;
}

// What a page must never show: a script error, a failed load, a policy violation.
function watch(page, problems) {
  page.on('pageerror', (error) => problems.push('script error: ' + error.message));
  page.on('console', (message) => {
    // A refused request's page comes with status 400, which Chromium reports as a load error.
    if (message.type() === 'error' && !/status of 400/.test(message.text())) {
      problems.push('console error: ' + message.text());
    }
  });
  page.on('requestfailed', (request) => problems.push('failed: ' + request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400 && response.request().resourceType() !== 'document') {
      problems.push(`status ${response.status()}: ${response.url()}`);
    }
  });
}

async function newPage(browser, language, problems) {
  const page = await browser.newPage();
  page.setDefaultTimeout(LIMIT);
  await page.setExtraHTTPHeaders({'Accept-Language': language});
  // Recorded by the browser itself, outside the page's policy.
  await page.evaluateOnNewDocument(() => {
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation',
                              (event) => window.policyViolations.push(event.violatedDirective));
  });
  watch(page, problems);
  return page;
}

async function checkAxe(page, what) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, {
    runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa']},
  }));
  const found = result.violations.map(
      (v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  assert.deepEqual(found, [], `axe-core on ${what}`);
  assert.ok(result.passes.length > 10, 'axe-core ran its rules on ' + what);
  const violations = await page.evaluate(() => window.policyViolations);
  assert.deepEqual(violations, [], 'Content-Security-Policy violations on ' + what);
}

// Tab from the top of the page; the ids of the elements that take the focus, in order.
async function tabOrder(page, count) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  const order = [];
  for (let i = 0; i < count; ++i) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id ||
                                         document.activeElement.tagName.toLowerCase()));
  }
  return order;
}

async function fill(page, values) {
  for (const [field, value] of Object.entries(values)) {
    await page.click('#f-' + field, {clickCount: 3});
    await page.keyboard.press('Backspace');
    if (value !== '') {
      await page.type('#f-' + field, value);
    }
  }
}

async function submit(page) {
  const [response] = await Promise.all([page.waitForNavigation({waitUntil: 'load'}),
                                        page.keyboard.press('Enter')]);
  return response;
}

async function tableValues(page) {
  return page.$$eval('#values tbody tr', (rows) => rows.map(
      (row) => Array.from(row.querySelectorAll('td'), (cell) => Number(cell.textContent))));
}

function transpose(columns) {
  return columns[0].map((_, day) => columns.map((cycle) => cycle[day]));
}

async function criticalDays(page) {
  return page.$$eval('#critical dd', (cells) => cells.map(
      (cell) => (/^[0-9]/.test(cell.textContent) ? cell.textContent.split(', ').map(Number) : [])));
}

async function run() {
  fs.mkdirSync(artefacts, {recursive: true});
  const {service, port: portPromise, exited, log} = startService();
  const port = await portPromise;
  const origin = `http://127.0.0.1:${port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'biorhythm-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');  // Chromium will not start as root without it
  }
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args,
                                          userDataDir: profile, timeout: LIMIT});
  const problems = [];
  try {
    for (const [language, accept] of [['sk', 'sk-SK,sk;q=0.9'], ['en', 'en-US,en;q=0.9']]) {
      const english = language === 'en';
      const page = await newPage(browser, accept, problems);

      // The empty form.
      const first = await page.goto(origin + '/', {waitUntil: 'load'});
      assert.equal(first.status(), 200);
      const headers = first.headers();
      assert.match(headers['content-type'], /^text\/html; charset=utf-8$/i);
      assert.match(headers['content-security-policy'], /default-src 'self'/);
      assert.equal(await page.$eval('html', (html) => html.lang), language);
      assert.deepEqual(await tabOrder(page, 11),
                       ['f-day', 'f-month', 'f-year', 'f-name', 'f-maiden', 'f-period_month',
                        'f-period_year', 'f-partner_day', 'f-partner_month', 'f-partner_year',
                        'button']);
      await checkAxe(page, language + ' form');

      // A month for two people.
      await fill(page, {day: '20', month: '1', year: '1984', name: NAME, period_month: '2',
                        period_year: '1984', partner_day: '15', partner_month: '6',
                        partner_year: '1990'});
      const answered = await submit(page);
      assert.equal(answered.status(), 200);
      assert.equal(await page.evaluate(() => window.injected), undefined, 'the name ran');
      const heading = await page.$eval('h1', (h1) => h1.textContent);
      assert.ok(heading.includes(NAME), heading);
      assert.ok(heading.includes(english ? 'February 1984' : 'februar 1984'), heading);
      const image = await page.$eval('img.chart', (img) => ({
        src: img.getAttribute('src'), alt: img.alt, complete: img.complete,
        width: img.naturalWidth, height: img.naturalHeight}));
      assert.deepEqual([image.complete, image.width, image.height], [true, 640, 480]);
      assert.ok(image.alt.includes(NAME), image.alt);
      const png = await get(origin + image.src);
      assert.equal(png.status, 200);
      assert.equal(png.headers['content-type'], 'image/png');
      const query = new URL(origin + image.src).searchParams;
      const rendered = render(['--day', '20', '--month', '1', '--year', '1984', '--name', NAME,
                               '--period-month', '2', '--period-year', '1984', '--today',
                               query.get('today'), '--format', 'png', '-o', '-']);
      assert.ok(png.body.equals(rendered), "the page's chart is biorhythm-render's bytes");
      const seen = await page.evaluate(async (src) => {
        const bytes = new Uint8Array(await (await fetch(src)).arrayBuffer());
        return Array.from(bytes.slice(0, 8));
      }, image.src);
      assert.deepEqual(seen, [137, 80, 78, 71, 13, 10, 26, 10]);

      const json = JSON.parse((await get(origin + '/v1/chart.json?' + query.toString() +
                                         '&partner_day=15&partner_month=6&partner_year=1990'))
                                  .body.toString('utf8'));
      assert.deepEqual(await tableValues(page), transpose(json.values));
      const critical = json.critical_days;
      assert.deepEqual(await criticalDays(page),
                       [critical.physical, critical.emotional, critical.intellectual,
                        critical.double, critical.triple]);
      const compatibility = await page.$$eval('#compatibility dd',
                                              (cells) => cells.map((c) => parseInt(c.textContent)));
      const c = json.compatibility;
      assert.deepEqual(compatibility, [c.physical, c.emotional, c.intellectual, c.overall]);
      // The form as typed, to change.
      assert.equal(await page.$eval('#f-name', (input) => input.value), NAME);

      // Its calendar: a subscription and a download, both the service's own.
      const webcal = await page.$eval('#webcal', (a) => a.getAttribute('href'));
      const download = await page.$eval('#ics', (a) => a.getAttribute('href'));
      assert.equal(webcal, `webcal://127.0.0.1:${port}${download}`);
      const calendar = await get(origin + download);
      assert.equal(calendar.status, 200);
      assert.match(calendar.headers['content-type'], /^text\/calendar/);
      assert.ok(calendar.body.toString('utf8').startsWith('BEGIN:VCALENDAR\r\n'));
      await checkAxe(page, language + ' month');
      await page.screenshot({path: path.join(artefacts, `page-month-${language}.png`),
                             fullPage: true});

      // A refusal: beside its field, announced, focused, with the values kept.
      await page.goto(origin + '/', {waitUntil: 'load'});
      await fill(page, {day: '20', month: '13', year: '1984', name: NAME, period_month: '2',
                        period_year: '1984'});
      const refused = await submit(page);
      assert.equal(refused.status(), 400);
      const refusal = await page.$eval('#refusal', (div) => ({
        role: div.getAttribute('role'), lines: Array.from(div.querySelectorAll('p'),
                                                          (p) => p.textContent)}));
      assert.equal(refusal.role, 'alert');
      assert.deepEqual(refusal.lines, [SK, english ? 'the birth month (month) must be 1 to 12'
                                                   : 'Pole Mesiac narodenia musi byt 1 az 12']);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'f-month');
      assert.equal(await page.$eval('#f-month', (input) => input.value), '13');
      assert.equal(await page.$eval('#f-name', (input) => input.value), NAME);
      assert.equal(await page.$('img'), null);
      await checkAxe(page, language + ' refusal');
      await page.screenshot({path: path.join(artefacts, `page-refusal-${language}.png`),
                             fullPage: true});

      // Period month 99: the twelve months, each its own page.
      await fill(page, {month: '1', period_month: '99', period_year: '2025'});
      assert.equal((await submit(page)).status(), 200);
      const months = await page.$$eval('#months a', (links) => links.map((a) => a.textContent));
      assert.equal(months.length, 12);
      assert.equal(months[2], english ? 'March 2025' : 'marec 2025');
      await checkAxe(page, language + ' year');
      await Promise.all([page.waitForNavigation({waitUntil: 'load'}),
                         page.click('#months li:nth-child(3) a')]);
      const march = await page.$eval('img.chart', (img) => [img.complete, img.naturalWidth]);
      assert.deepEqual(march, [true, 640]);
      assert.equal((await tableValues(page)).length, 31);
      await page.close();
    }
    assert.deepEqual(problems, [], 'script errors, failed loads');
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    service.kill('SIGTERM');
  }
  const end = await exited;
  assert.equal(end.code, 0, 'the service ended cleanly: ' + log());
  console.log('ok: the page in Chromium, both languages, screenshots in ' + artefacts);
}

run().catch((error) => {
  console.error(error);
  process.exit(1);
});
