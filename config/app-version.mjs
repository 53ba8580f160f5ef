// The application version for the page's build, read from the one source of the version:
// project(veldrix VERSION x.y.z) in the top-level CMakeLists.txt. The page's vite.config imports
// it and defines it as a compile-time constant.
import { readFileSync } from 'node:fs';

const cmakeLists = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8');
const match = /project\(\s*veldrix\s+VERSION\s+(\d+\.\d+\.\d+)[\s)]/.exec(cmakeLists);
if (!match) {
  throw new Error('CMakeLists.txt: no project(veldrix VERSION x.y.z) line');
}

export const appVersion = match[1];
