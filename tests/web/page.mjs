// The part of the page API every engine shares, written once over each engine's own few
// calls (evaluate, click).

// Every wait for a page: generous, since a busy machine may be slow at anything.
export const Patience = 90000;

// What every engine's page offers on top of its own few calls, written once in terms of them.
export function withQueries(page) {
  return Object.assign(page, {
    // Waits until condition(argument), run in the page, holds.
    async until(condition, argument, timeout = Patience) {
      const end = Date.now() + timeout;
      for (;;) {
        if (await page.evaluate(condition, argument)) return;
        if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${condition}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    text: (selector) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector),
    visible: (selector) => page.evaluate((s) => {
      const element = document.querySelector(s);
      const box = element?.getBoundingClientRect();
      return Boolean(box && box.width > 0 && box.height > 0 &&
                     getComputedStyle(element).visibility !== 'hidden');
    }, selector),
    enabled: (selector) => page.evaluate((s) => !document.querySelector(s).disabled, selector),
    // A click at the middle of the first element of selector whose text holds text.
    async clickOn(selector, text = '') {
      const [x, y] = await page.evaluate(([s, t]) => {
        const element = [...document.querySelectorAll(s)].find((e) => e.textContent.includes(t));
        element.scrollIntoView({block: 'center'});
        const box = element.getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];
      }, [selector, text]);
      await page.click(Math.round(x), Math.round(y));
    },
    errors: () => page.evaluate(() => window.pageErrors),
  });
}

