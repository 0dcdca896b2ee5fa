// The moment a rendered frame has reached the screen. A frame callback runs before the frame is
// painted; a message posted from it is taken up once the frame is done, ahead of the timers and
// other tasks the page has queued.

/** Runs `then` with the time just after the next frame has been painted; answers a function that cancels it. */
export function afterNextPaint(then: (paintedAt: number) => void): () => void {
  let cancelled = false;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    if (!cancelled) then(performance.now());
  };
  const frame = requestAnimationFrame(() => channel.port2.postMessage(null));
  return () => {
    cancelled = true;
    cancelAnimationFrame(frame);
    channel.port1.close();
  };
}
