import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, expect, test } from "vitest";
import { useDrawnInParts } from "./drawn-in-parts.ts";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const TOTAL = 1000;
let root: Root | undefined;
let host: HTMLElement | undefined;

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
});

// A list of rows 20 px high, either scrolling itself or inside a panel that scrolls, as the palette
// and the Inspector hold theirs.
function List({ items }: { items: number }) {
  const { limit, list } = useDrawnInParts<HTMLUListElement>(items, 40, 200);
  return (
    <ul ref={list} style={{ margin: 0, padding: 0 }}>
      {Array.from({ length: Math.min(limit, items) }, (_, i) => (
        <li key={i} style={{ height: 20 }}>
          Row {i}
        </li>
      ))}
    </ul>
  );
}

async function mount(items: number, height = 300) {
  host = document.createElement("div");
  host.style.cssText = `height: ${height}px; overflow-y: auto`;
  document.body.append(host);
  const above = document.createElement("p");
  above.style.cssText = "height: 100px; margin: 0";
  above.textContent = "Above the list";
  const inner = document.createElement("div");
  host.append(above, inner);
  await act(async () => {
    root = createRoot(inner);
    root.render(<List items={items} />);
  });
  return host;
}

const rows = () => host!.querySelectorAll("li").length;

async function scrollToEnd(panel: HTMLElement) {
  await act(async () => {
    panel.scrollTop = panel.scrollHeight;
    panel.dispatchEvent(new Event("scroll"));
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });
}

test("a long list draws its first rows, more as its panel is scrolled near their end, and every row in the end", async () => {
  const panel = await mount(TOTAL);
  expect(rows()).toBe(40);
  await scrollToEnd(panel);
  expect(rows()).toBe(240);
  // Scrolled only a little: the drawn end is still far below what the panel shows.
  await act(async () => {
    panel.scrollTop = 100;
    panel.dispatchEvent(new Event("scroll"));
  });
  expect(rows()).toBe(240);
  for (let i = 0; i < 10 && rows() < TOTAL; i++) await scrollToEnd(panel);
  expect(rows()).toBe(TOTAL);
  expect(host!.querySelector("li:last-child")!.textContent).toBe(`Row ${TOTAL - 1}`);
});

test("a list whose first rows leave its panel unfilled draws more at once, up to its length", async () => {
  await mount(50, 2000);
  expect(rows()).toBe(50);
});
