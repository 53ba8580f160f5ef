// @vitest-environment node
import { expect, it } from "vitest";
import { appVersion } from "../../config/app-version.mjs";
import { APP_VERSION } from "./version";

it("is the version of the one version source", () => {
  expect(appVersion).toMatch(/^\d+\.\d+\.\d+$/);
  expect(APP_VERSION).toBe(appVersion);
});
