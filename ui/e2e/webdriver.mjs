// A small W3C WebDriver client over Node's fetch: just the calls the real-window tests use.

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path} answered ${status}: ${value?.error ?? ""} ${value?.message ?? ""}`.trim());
    this.status = status;
    this.value = value;
  }
}

export class WebDriverClient {
  constructor(baseUrl) {
    this.baseUrl = baseUrl.replace(/\/$/, "");
    this.sessionId = null;
  }

  async request(method, path, body) {
    const response = await fetch(this.baseUrl + path, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    const payload = text ? JSON.parse(text) : {};
    if (!response.ok) throw new WebDriverError(method, path, response.status, payload.value);
    return payload.value;
  }

  session(path) {
    if (!this.sessionId) throw new Error("no WebDriver session");
    return `/session/${this.sessionId}${path}`;
  }

  async status() {
    return this.request("GET", "/status");
  }

  async newSession(capabilities) {
    const value = await this.request("POST", "/session", { capabilities });
    this.sessionId = value.sessionId;
    return value;
  }

  async deleteSession() {
    if (!this.sessionId) return;
    const path = this.session("");
    this.sessionId = null;
    await this.request("DELETE", path);
  }

  async execute(script, args = []) {
    return this.request("POST", this.session("/execute/sync"), { script, args });
  }

  // The script's last argument is the callback that ends it.
  async executeAsync(script, args = []) {
    return this.request("POST", this.session("/execute/async"), { script, args });
  }

  async setTimeouts(timeouts) {
    return this.request("POST", this.session("/timeouts"), timeouts);
  }

  async findElement(css) {
    const value = await this.request("POST", this.session("/element"), { using: "css selector", value: css });
    return value[ELEMENT];
  }

  async findElements(css) {
    const value = await this.request("POST", this.session("/elements"), { using: "css selector", value: css });
    return value.map((element) => element[ELEMENT]);
  }

  async click(elementId) {
    return this.request("POST", this.session(`/element/${elementId}/click`), {});
  }

  async sendKeys(elementId, text) {
    return this.request("POST", this.session(`/element/${elementId}/value`), { text });
  }

  // W3C input actions: a list of input sources with their action lists, then the inputs released.
  async performActions(actions) {
    await this.request("POST", this.session("/actions"), { actions });
    await this.request("DELETE", this.session("/actions"));
  }

  // Sets the outer size of the window (W3C Set Window Rect); answers the rectangle it got.
  async setWindowRect(rect) {
    return this.request("POST", this.session("/window/rect"), rect);
  }

  // Later calls act in the frame that `elementId` (an iframe) shows; null goes back to the top.
  async switchToFrame(elementId) {
    return this.request("POST", this.session("/frame"), { id: elementId === null ? null : { [ELEMENT]: elementId } });
  }

  async elementText(elementId) {
    return this.request("GET", this.session(`/element/${elementId}/text`));
  }

  // Reloads the page and waits until it has loaded.
  async refresh() {
    return this.request("POST", this.session("/refresh"), {});
  }

  async navigate(url) {
    return this.request("POST", this.session("/url"), { url });
  }

  async title() {
    return this.request("GET", this.session("/title"));
  }

  async url() {
    return this.request("GET", this.session("/url"));
  }

  // A PNG of the window's page, as bytes.
  async screenshot() {
    return Buffer.from(await this.request("GET", this.session("/screenshot")), "base64");
  }
}
