import type { CommandArgs, EventHandler, Host, Unlisten } from "../bridge/host";

/** How the fake host answers one call. */
export type Answer =
  | { value: unknown; delayMs?: number }
  | { error: string; delayMs?: number }
  | { never: true };

/** A fixed answer, or one computed from the call's arguments. */
export type Responder = Answer | ((args: CommandArgs) => Answer);

export interface RecordedCall {
  name: string;
  args: CommandArgs;
}

export interface FakeHost extends Host {
  /** Every invoke, in order. */
  readonly calls: RecordedCall[];
  /** The standing answer for every call of the command. */
  answer(name: string, responder: Responder): void;
  /** Answers for the next calls of the command, used up before its standing answer. */
  answerOnce(name: string, ...answers: Answer[]): void;
  /** Delivers the event to the subscriptions in place now; returns how many it reached. */
  emit(event: string, payload?: unknown): number;
  listenerCount(event: string): number;
}

/**
 * A stand-in for the shell's bridge: scripted answers, emitted events and a record of calls.
 * A subscription is in place only once its promise settles, so an event emitted earlier is lost,
 * as with the real bridge.
 *
 * The function is self-contained (it refers to nothing outside its body), so browser tests install
 * it with its source text: `window.__VELDRIX_HOST__ = (<source>)(answers)`.
 */
export function createFakeHost(answers: Record<string, Responder> = {}): FakeHost {
  const standing = new Map<string, Responder>(Object.entries(answers));
  const queued = new Map<string, Answer[]>();
  const subscriptions = new Map<string, Set<EventHandler>>();
  const calls: RecordedCall[] = [];

  function nextAnswer(name: string, args: CommandArgs): Answer {
    const queue = queued.get(name);
    if (queue && queue.length) return queue.shift()!;
    const responder = standing.get(name);
    if (!responder) return { error: `No answer scripted for ${name}` };
    return typeof responder === "function" ? responder(args) : responder;
  }

  function invoke(name: string, args: CommandArgs = {}): Promise<unknown> {
    calls.push({ name, args });
    const answer = nextAnswer(name, args);
    if ("never" in answer) return new Promise(() => undefined);
    return new Promise((resolve, reject) => {
      const settle = () => ("error" in answer ? reject(answer.error) : resolve(answer.value));
      if (answer.delayMs) setTimeout(settle, answer.delayMs);
      else queueMicrotask(settle);
    });
  }

  function listen(event: string, handler: EventHandler): Promise<Unlisten> {
    return Promise.resolve().then(() => {
      // Wrapped, so one handler subscribed twice counts as two subscriptions.
      const subscription: EventHandler = (payload) => handler(payload);
      let handlers = subscriptions.get(event);
      if (!handlers) subscriptions.set(event, (handlers = new Set()));
      handlers.add(subscription);
      return () => {
        handlers.delete(subscription);
      };
    });
  }

  return {
    calls,
    invoke,
    listen,
    answer(name, responder) {
      standing.set(name, responder);
    },
    answerOnce(name, ...more) {
      queued.set(name, [...(queued.get(name) ?? []), ...more]);
    },
    emit(event, payload = null) {
      const handlers = [...(subscriptions.get(event) ?? [])];
      handlers.forEach((handler) => handler(payload));
      return handlers.length;
    },
    listenerCount(event) {
      return subscriptions.get(event)?.size ?? 0;
    },
  };
}
