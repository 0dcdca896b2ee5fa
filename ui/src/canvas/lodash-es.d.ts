// The parts of lodash that the canvas's object copies call or pass on; the package carries no types.
declare module "lodash-es/cloneDeep.js" {
  export default function cloneDeep<T>(value: T): T;
}
declare module "lodash-es/isPlainObject.js" {
  export default function isPlainObject(value: unknown): boolean;
}
declare module "lodash-es/merge.js" {
  export default function merge(object: unknown, ...sources: unknown[]): unknown;
}
declare module "lodash-es/lodash.js";
