// Test tooling: a command client whose every call waits until the test answers it, so tests can
// decide the order in which overlapping commands come back.
import { createCommandClient, type CommandClient } from "./command-client.ts";

export interface PendingCall {
  command: string;
  args: Record<string, unknown>;
  settled: boolean;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

export interface FakeClient {
  client: CommandClient;
  calls: PendingCall[];
  /** The oldest unanswered call of a command; throws when there is none. */
  next(command: string): PendingCall;
  /** Answers the oldest unanswered call of a command. */
  answer(command: string, value: unknown): PendingCall;
  fail(command: string, reason: string): PendingCall;
  count(command: string): number;
}

export function fakeClient(): FakeClient {
  const calls: PendingCall[] = [];
  const client = createCommandClient((command, args) => {
    return new Promise((resolve, reject) => {
      const call: PendingCall = {
        command,
        args,
        settled: false,
        resolve: (value) => {
          call.settled = true;
          resolve(value);
        },
        reject: (reason) => {
          call.settled = true;
          reject(reason);
        },
      };
      calls.push(call);
    });
  });
  const next = (command: string) => {
    const call = calls.find((c) => c.command === command && !c.settled);
    if (!call) throw new Error(`no pending ${command} call`);
    return call;
  };
  return {
    client,
    calls,
    next,
    answer: (command, value) => {
      const call = next(command);
      call.resolve(value);
      return call;
    },
    fail: (command, reason) => {
      const call = next(command);
      call.reject(reason);
      return call;
    },
    count: (command) => calls.filter((c) => c.command === command).length,
  };
}
