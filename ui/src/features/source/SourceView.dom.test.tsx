import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeClient } from "../../bridge/fake-client.ts";
import { SourceView } from "./SourceView.tsx";

afterEach(cleanup);

describe("source view", () => {
  it("shows the document in its own key order and a hash only for the newest document", async () => {
    const fake = fakeClient();
    const first = { zeta: 1, alpha: { b: 2, a: 1 } };
    const view = render(<SourceView client={fake.client} document={first} />);
    expect(screen.getByText("…")).toBeTruthy();
    expect(document.querySelector("pre")?.textContent).toBe(JSON.stringify(first, null, 2));

    const second = { id: "x" };
    view.rerender(<SourceView client={fake.client} document={second} />);
    await act(async () => fake.answer("canonical_hash", "a".repeat(64)));
    expect(screen.getByText("…")).toBeTruthy();
    await act(async () => fake.answer("canonical_hash", "0123456789abcdef".repeat(4)));
    expect(screen.getByText("sha256:0123456789abcdef…")).toBeTruthy();

    view.rerender(<SourceView client={fake.client} document={{ id: "y" }} />);
    await act(async () => fake.fail("canonical_hash", "boom"));
    expect(screen.getByText("…")).toBeTruthy();
  });

  it("shows a long document in parts of whole lines that together are its text", () => {
    const fake = fakeClient();
    const long = { items: Array.from({ length: 500 }, (_, i) => ({ id: `item-${i}` })) };
    render(<SourceView client={fake.client} document={long} />);
    const pre = document.querySelector("pre")!;
    expect(pre.children.length).toBeGreaterThan(1);
    expect(pre.textContent).toBe(JSON.stringify(long, null, 2));
    expect([...pre.children].every((part) => part.textContent!.endsWith("\n") || part === pre.lastElementChild)).toBe(true);
  });
});
