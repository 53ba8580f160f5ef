import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { markReady } from "./ready";
import "./styles/index.css";

const root = createRoot(document.getElementById("root")!);
flushSync(() => root.render(<StrictMode><App /></StrictMode>));
markReady();
