import { AppShell } from "./components/AppShell";
import { ContextMenu } from "./components/ContextMenu";
import { WindowHeader } from "./components/WindowHeader";

/** The page's root: the window frame with its drag header. */
export function App() {
  return (
    <AppShell>
      <WindowHeader />
      <ContextMenu />
    </AppShell>
  );
}
