// The headless Debian Chromium the page tests and figures drive (CHROMIUM names another).
import {before, after} from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';
import {serve} from './serve.mjs';

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required'],
  });
}

// For a test file: a scratch folder (named from prefix), then prepare(scratch), then the
// site served and the browser, all gone after the file's tests. The returned object holds
// {browser, site, scratch} once they are up.
export function useBrowserAndSite(siteFolder, prefix, prepare = () => {}) {
  const shared = {};
  before(async () => {
    shared.scratch = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    prepare(shared.scratch);
    shared.site = await serve(siteFolder);
    shared.browser = await launchChromium();
  });
  after(async () => {
    await shared.browser?.close();
    shared.site?.close();
    if (shared.scratch) fs.rmSync(shared.scratch, {recursive: true, force: true});
  });
  return shared;
}
