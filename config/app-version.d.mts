/** The application version, x.y.z, from project(veldrix VERSION x.y.z) in the top-level CMakeLists.txt. */
export declare const appVersion: string;
