// The display text of a FormBox's assignment strategy.

export function strategyLabel(strategy?: unknown): string {
  if (typeof strategy !== "string" || strategy === "") return "default (offer-all)";
  return strategy;
}
