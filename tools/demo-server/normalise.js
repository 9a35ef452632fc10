'use strict';
// `--normalise`: the backend keeps what it is sent in its own form, as a real server with its own
// input cleaning and decimal columns would, so that a client which proves a write by reading it
// back cannot count on reading exactly what it sent. Texts are trimmed with inner blanks collapsed
// and Arabic-Indic digits made 0-9, e-mail addresses lower-cased, phones written one way, and
// amounts rounded half to even on their decimal value (a client rounding the binary value half
// away from zero can land one cent apart).
//
// Routes take `const norm = require('../normalise')(ctx)`; every helper reads `ctx.normalise` when
// called and, with it off, hands its value back untouched, so the default backend is unchanged.

const INDIC_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/g;
// Both Arabic-Indic ranges end in the digit's value in their last four bits.
const westernDigits = (s) => s.replace(INDIC_DIGITS, (d) => String(d.charCodeAt(0) & 0xf));

const cleanText = (s) => westernDigits(s).trim().replace(/\s+/g, ' ');
const cleanEmail = (s) => cleanText(s).toLowerCase();
// "+964 (770) 123-4567" -> "+9647701234567": blanks, dashes, dots and brackets out, the plus kept.
const cleanPhone = (s) => westernDigits(s).replace(/[\s\-\u2010-\u2015\u2212.()[\]{}]/g, '');

// ---- exact decimals: a number as it prints (1749.825, not its binary neighbour), as digits and a scale

const dec = (n) => {
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]?\d+))?$/i.exec(String(n));
  if (!m) return { v: 0n, s: 0 };
  const frac = m[3] || '';
  let v = BigInt(m[2] + frac);
  let s = frac.length - Number(m[4] || 0);
  if (s < 0) {
    v *= 10n ** BigInt(-s);
    s = 0;
  }
  return { v: m[1] ? -v : v, s };
};
const scaled = (a, s) => a.v * 10n ** BigInt(s - a.s);
const add = (a, b) => {
  const s = Math.max(a.s, b.s);
  return { v: scaled(a, s) + scaled(b, s), s };
};
const neg = (a) => ({ v: -a.v, s: a.s });
const mul = (a, b) => ({ v: a.v * b.v, s: a.s + b.s });
const percentOf = (a, p) => {
  const m = mul(a, p);
  return { v: m.v, s: m.s + 2 };
};
// To two decimals, a tie going to the even cent: 0.125 -> 0.12, 0.175 -> 0.18.
const cents = (a) => {
  if (a.s <= 2) return { v: scaled(a, 2), s: 2 };
  const unit = 10n ** BigInt(a.s - 2);
  let q = a.v / unit;
  const r = a.v % unit;
  const twice = (r < 0n ? -r : r) * 2n;
  const away = a.v < 0n ? -1n : 1n;
  if (twice > unit || (twice === unit && q % 2n !== 0n)) q += away;
  return { v: q, s: 2 };
};
const toNumber = (a) => Number(`${a.v}e-${a.s}`);
const ZERO = { v: 0n, s: 2 };

const roundMoney = (n) => toNumber(cents(dec(n)));

// An invoice as this server keeps it: each line's total rounded to the cent, the subtotal the sum
// of those, VAT and discount worked out on the rounded figures and rounded, the total their exact
// sum (not below 0 when `floorAtZero`). `discount` is the typed value: a percent when `percent`.
function invoiceTotals({ lines, rate = 0, discount = 0, percent = false, shipping = 0, floorAtZero = false }) {
  const lineTotals = lines.map((l) => cents(mul(dec(l.qty), dec(l.price))));
  const subtotal = lineTotals.reduce(add, ZERO);
  const vat = cents(percentOf(subtotal, dec(rate)));
  const off = !(discount > 0) ? ZERO : cents(percent ? percentOf(add(subtotal, vat), dec(discount)) : dec(discount));
  const fee = cents(dec(shipping));
  let total = add(add(subtotal, vat), add(neg(off), fee));
  if (floorAtZero && total.v < 0n) total = ZERO;
  return {
    lineTotals: lineTotals.map(toNumber),
    subtotal: toNumber(subtotal),
    vat: toNumber(vat),
    discount: toNumber(off),
    shipping: toNumber(fee),
    total: toNumber(total),
  };
}

// The same figures as the default backend keeps them: each step rounded to the cent.
const round2 = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
function stepwiseTotals({ lines, rate = 0, discount = 0, percent = false, shipping = 0 }) {
  const subtotal = round2(lines.reduce((s, l) => s + l.qty * l.price, 0));
  const vat = rate ? round2((subtotal * rate) / 100) : 0;
  const off = discount <= 0 ? 0 : percent ? round2(((subtotal + vat) * discount) / 100) : discount;
  return {
    lineTotals: lines.map((l) => round2(l.qty * l.price)),
    subtotal,
    vat,
    discount: off,
    shipping,
    total: round2(subtotal + vat - off + shipping),
  };
}

module.exports = (ctx) => {
  const on = () => Boolean(ctx.normalise);
  const ifText = (clean) => (v) => (on() && typeof v === 'string' ? clean(v) : v);
  return {
    on,
    text: ifText(cleanText),
    email: ifText(cleanEmail),
    phone: ifText(cleanPhone),
    money: (v) => (on() && typeof v === 'number' && Number.isFinite(v) ? roundMoney(v) : v),
    // A code or slug: cleaned, and when that leaves nothing, the one `make` gives.
    code: (v, make) => {
      if (!on()) return v;
      const t = typeof v === 'string' ? cleanText(v) : v;
      return t === '' || t === null || t === undefined ? make() : t;
    },
    invoiceTotals,
    // An invoice's figures as this backend keeps them, in either mode.
    figures: (invoice) => (on() ? invoiceTotals(invoice) : stepwiseTotals(invoice)),
  };
};
module.exports.pure = { cleanText, cleanEmail, cleanPhone, roundMoney, invoiceTotals };
