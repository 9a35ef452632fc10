'use strict';
// Readers of request values and the rounding and day helpers that route modules share.

// A finite number, or numeric text, as a number; 0 for anything else.
const num = (v) => {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
  return 0;
};
// Trimmed text, or null when it is blank or not text.
const textOrNull = (v) => (typeof v === 'string' && v.trim() !== '' ? v.trim() : null);
const round2 = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
const p2 = (x) => String(x).padStart(2, '0');
// A date as YYYY-MM-DD in local time.
const day = (d) => `${d.getFullYear()}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
const isDay = (v) => typeof v === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(v);

module.exports = { num, textOrNull, round2, p2, day, isDay };
