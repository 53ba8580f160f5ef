// What the page needs of its host: the shell's bridge in the program, a fake host in tests.

export type CommandArgs = Record<string, unknown>;
export type EventHandler = (payload: unknown) => void;
/** Ends a subscription. */
export type Unlisten = () => void;

export interface Host {
  /** Settles with the command's JSON result, or rejects with its plain error text. */
  invoke(name: string, args: CommandArgs): Promise<unknown>;
  /** Resolves once the subscription is in place; events emitted before then are lost. */
  listen(event: string, handler: EventHandler): Promise<Unlisten>;
}

declare global {
  interface Window {
    /** A host handed to the page before its scripts run (tests install the fake host here). */
    __VELDRIX_HOST__?: Host;
    /** Qt WebEngine's transport for QWebChannel, present inside the program's window. */
    qt?: { webChannelTransport?: unknown };
  }
}
