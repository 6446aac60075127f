// The start page in a real browser: Debian's chromium driven by playwright-core. The page is
// served from a stand-in local-content origin; requests to the site host are answered (or
// failed) by the test, and the page's timers run on Playwright's fake clock.

import { after, before, beforeEach, afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const pagePath = process.env.VENTAROL_START_PAGE;
const siteHost = process.env.VENTAROL_SITE_HOST;
if (!pagePath || !siteHost) {
  throw new Error('VENTAROL_START_PAGE and VENTAROL_SITE_HOST must name the generated page and its site host');
}
const pageHtml = readFileSync(pagePath, 'utf8');
const site = `https://${siteHost}`;
const startUrl = 'http://local-content.test/index.html';

const CONNECTING = 'Conectando\u2026';
const OFFLINE = 'Sem conex\u00e3o com a internet.';

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser?.close();
});

// One browser context per test: the start page, a site whose "/favicon.svg" answers as
// `site_.answer` says ('offline', 'hold' or an HTTP status), the page's fetch calls as the
// page made them, and a paused clock that moves only when a test moves it.
let context;
let page;
let site_;
beforeEach(async () => {
  context = await browser.newContext();
  page = await context.newPage();
  site_ = { answer: 'offline', held: [] };
  await page.addInitScript(() => {
    window.__fetches = [];
    const realFetch = window.fetch;
    window.fetch = (url, init) => {
      window.__fetches.push({ url: String(url), mode: init?.mode, cache: init?.cache });
      return realFetch(url, init);
    };
  });
  await page.route(startUrl, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: pageHtml }));
  await page.route(`${site}/favicon.svg`, (route) => {
    if (site_.answer === 'offline') return route.abort('internetdisconnected');
    if (site_.answer === 'hold') return void site_.held.push(route);
    return route.fulfill({ status: site_.answer, body: 'no icon here' });
  });
  await page.route(`${site}/entrar`, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>Entrar</title>' }));
  await page.clock.install({ time: new Date('2025-01-01T00:00:00Z') });
  await page.clock.pauseAt(new Date('2025-01-01T00:00:01Z'));
});
afterEach(async () => {
  await context.close();
});

const status = () => page.locator('#status').textContent();
const retryVisible = () => page.locator('#retry').isVisible();
const attempts = () => page.evaluate(() => window.__fetches.length);

async function nextHeld() {
  while (site_.held.length === 0) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return site_.held.shift();
}

async function waitForStatus(text) {
  await page.locator('#status', { hasText: text }).waitFor();
}

async function openOffline() {
  site_.answer = 'offline';
  await page.goto(startUrl);
  await waitForStatus(OFFLINE);
  assert.equal(await attempts(), 1);
}

describe('start page', () => {
  for (const answer of [404, 500]) {
    test(`a site that answers ${answer} still opens its sign-in page, leaving no history entry`, async () => {
      site_.answer = 'hold';
      await page.goto(startUrl);
      const historyLength = await page.evaluate(() => history.length);
      const fetches = await page.evaluate(() => window.__fetches);
      site_.answer = answer;
      await nextHeld().then((route) => route.fulfill({ status: answer, body: 'no icon here' }));

      await page.waitForURL(`${site}/entrar`);
      assert.equal(await page.title(), 'Entrar');
      assert.equal(await page.evaluate(() => history.length), historyLength);

      // The page made one request, in no-cors mode past the browser cache (read before it
      // left, since the sign-in page is a new document).
      assert.deepEqual(fetches, [{ url: `${site}/favicon.svg`, mode: 'no-cors', cache: 'no-store' }]);

      await page.goBack();
      assert.notEqual(page.url(), startUrl);
    });
  }

  test('connecting at first, then offline with the retry button', async () => {
    site_.answer = 'hold';
    await page.goto(startUrl);
    await waitForStatus(CONNECTING);
    assert.equal(await retryVisible(), false);

    await (await nextHeld()).abort('internetdisconnected');
    await waitForStatus(OFFLINE);
    assert.equal(await retryVisible(), true);
    assert.equal(await page.locator('#retry').textContent(), 'Tentar de novo');
  });

  test('offline, it tries again every 5 seconds', async () => {
    await openOffline();

    for (const expected of [2, 3]) {
      await page.clock.runFor(4999);
      assert.equal(await attempts(), expected - 1, 'no attempt before 5 seconds have passed');
      await page.clock.runFor(1);
      assert.equal(await attempts(), expected);
      await waitForStatus(OFFLINE);
    }
  });

  test('the retry button hides itself, shows connecting, tries at once and cancels the timer', async () => {
    await openOffline();
    site_.answer = 'hold';

    await page.locator('#retry').click();

    assert.equal(await attempts(), 2);
    assert.equal(await status(), CONNECTING);
    assert.equal(await retryVisible(), false);
    await page.clock.runFor(10000);
    assert.equal(await attempts(), 2, 'the pending 5-second retry was cancelled');
  });

  test('the online event tries at once', async () => {
    await openOffline();
    site_.answer = 'hold';

    await page.evaluate(() => window.dispatchEvent(new Event('online')));

    assert.equal(await attempts(), 2);
    assert.equal(await status(), CONNECTING);
    await (await nextHeld()).fulfill({ status: 404 });
    await page.waitForURL(`${site}/entrar`);
  });
});
