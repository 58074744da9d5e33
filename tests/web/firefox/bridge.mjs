// Drives Firefox ESR for tests/web/engines.py: one JSON command a line on
// stdin, one JSON answer a line on stdout, through puppeteer-core over
// WebDriver BiDi. Started with the browser's path; ends with stdin.
//
//     node bridge.mjs /usr/bin/firefox-esr WIDTH HEIGHT
import * as readline from "node:readline";
import puppeteer from "puppeteer-core";

const [executablePath, width, height] = process.argv.slice(2);
const browser = await puppeteer.launch({
  browser: "firefox", executablePath, headless: true,
  args: ["--width=" + width, "--height=" + height],
  defaultViewport: { width: Number(width), height: Number(height) },
  extraPrefsFirefox: {
    // Timers and frames run at full speed in a page the headless browser
    // never shows in front of anything.
    "dom.min_background_timeout_value": 4,
  },
});
const page = (await browser.pages())[0] || await browser.newPage();
const messages = [];
page.on("console", (m) => messages.push([m.type(), m.text()]));
page.on("pageerror", (e) => messages.push(["pageerror", String(e && e.message || e)]));

const ops = {
  async goto({ url }) { await page.goto(url, { waitUntil: "load" }); return null; },
  async eval({ script, args }) {
    return page.evaluate((source, values) => new Function(source)(...values), script, args || []);
  },
  async preload({ source }) {
    return (await page.evaluateOnNewDocument(source)).identifier;
  },
  async unpreload({ identifier }) { await page.removeScriptToEvaluateOnNewDocument(identifier); return null; },
  async mouse({ type, x, y, button }) {
    if (type === "move") await page.mouse.move(x, y);
    else if (type === "down") await page.mouse.down({ button });
    else if (type === "up") await page.mouse.up({ button });
    else if (type === "wheel") await page.mouse.wheel({ deltaY: y });
    return null;
  },
  async key({ type, key }) {
    if (type === "down") await page.keyboard.down(key);
    else await page.keyboard.up(key);
    return null;
  },
  async screenshot({ selector }) {
    const element = await page.$(selector);
    return element.screenshot({ encoding: "base64" });
  },
  async console() { return messages.splice(0); },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const { id, op, ...params } = JSON.parse(line);
  let answer;
  try {
    answer = { id, value: await ops[op](params) };
  } catch (failure) {
    answer = { id, error: String(failure && failure.stack || failure) };
  }
  process.stdout.write(JSON.stringify(answer === undefined ? { id } : answer) + "\n");
}
await browser.close();
