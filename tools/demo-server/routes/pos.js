'use strict';
// Counter sales: the sale configuration, stock batches per product, saving a sale and reading it
// back. Products carry EAN-13 codes so a phone screen can show them to the camera scanner.

const zlib = require('zlib');
const normaliser = require('../normalise');

// ---- small PNG pictures for the product cards, drawn once on demand

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}
// A soft two-colour tile with a round "product" in the middle.
function productPng(seedValue, size = 240) {
  const hue = (seedValue * 47) % 360;
  const hsl = (h, s, l) => {
    const a = s * Math.min(l, 1 - l);
    const f = (n) => {
      const k = (n + h / 30) % 12;
      return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
    };
    return [f(0), f(8), f(4)];
  };
  const bg1 = hsl(hue, 0.55, 0.9);
  const bg2 = hsl(hue, 0.5, 0.78);
  const fg = hsl((hue + 20) % 360, 0.6, 0.45);
  const raw = Buffer.alloc((size * 3 + 1) * size);
  const cx = size / 2;
  const cy = size / 2 + 6;
  const r = size * 0.28;
  for (let y = 0; y < size; y++) {
    const row = y * (size * 3 + 1);
    raw[row] = 0;
    for (let x = 0; x < size; x++) {
      const t = y / size;
      let c = [0, 1, 2].map((i) => Math.round(bg1[i] * (1 - t) + bg2[i] * t));
      const d = Math.hypot(x - cx, y - cy);
      if (d < r) c = fg;
      else if (d < r + 3) c = [255, 255, 255];
      if (Math.abs(x - cx) < r * 0.35 && y > cy - r - 22 && y < cy - r + 4) c = fg;
      const o = row + 1 + x * 3;
      raw[o] = c[0];
      raw[o + 1] = c[1];
      raw[o + 2] = c[2];
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ---- seed

function ean13(body12) {
  const digits = body12.split('').map(Number);
  const sum = digits.reduce((s, d, i) => s + d * (i % 2 ? 3 : 1), 0);
  return body12 + String((10 - (sum % 10)) % 10);
}

function seedPos(ctx) {
  const categories = [
    { id: 1, name: 'مشروبات' },
    { id: 2, name: 'ألبان وأجبان' },
    { id: 3, name: 'معلبات' },
    { id: 4, name: 'حلويات وسكاكر' },
    { id: 5, name: 'منظفات' },
    { id: 6, name: 'مخبوزات' },
    { id: 7, name: 'بهارات وتوابل' },
    { id: 8, name: 'أرز وحبوب' },
  ];
  const brands = [
    { id: 1, name: 'الريف' },
    { id: 2, name: 'الواحة' },
    { id: 3, name: 'النخيل' },
    { id: 4, name: 'الصافي' },
    { id: 5, name: 'الجود' },
    { id: 6, name: 'البركة' },
    { id: 7, name: 'الأصيل' },
    { id: 8, name: 'الندى' },
  ];
  const bases = {
    1: ['عصير برتقال', 'عصير مانجو', 'مياه معدنية', 'مشروب غازي', 'شاي أخضر', 'قهوة عربية', 'عصير تفاح', 'لبن عيران'],
    2: ['حليب طازج', 'جبنة بيضاء', 'لبنة', 'زبادي', 'جبنة شيدر', 'قشطة', 'زبدة', 'حليب بالشوكولاتة'],
    3: ['فول مدمس', 'حمص حب', 'تونة', 'ذرة حلوة', 'معجون طماطم', 'فاصوليا', 'بازلاء', 'زيتون أخضر'],
    4: ['بسكويت بالتمر', 'شوكولاتة بالحليب', 'حلاوة طحينية', 'معمول', 'كعك بالسمسم', 'راحة حلقوم', 'علكة', 'ويفر'],
    5: ['مسحوق غسيل', 'سائل جلي', 'معطر أرضيات', 'مبيض', 'صابون يدين', 'منظف زجاج', 'مناديل ورقية', 'أكياس نفايات'],
    6: ['خبز صمون', 'خبز عربي', 'كرواسون', 'كعك', 'توست أبيض', 'خبز بر', 'فطائر زعتر', 'بقصم'],
    7: ['كمون', 'فلفل أسود', 'كركم', 'بهارات مشكلة', 'هيل', 'قرفة', 'زعتر', 'سماق'],
    8: ['أرز بسمتي', 'عدس أحمر', 'برغل', 'شعيرية', 'طحين', 'سكر', 'ملح طعام', 'معكرونة'],
  };
  const sizes = ['صغير', 'وسط', 'كبير', 'عائلي', '٢٥٠ غ', '٥٠٠ غ'];
  const products = [];
  let id = 1;
  for (let round = 0; products.length < 320; round++) {
    for (const cat of categories) {
      for (const base of bases[cat.id]) {
        if (products.length >= 320) break;
        const brand = brands[(id * 5 + cat.id) % brands.length];
        const size = sizes[(round + id) % sizes.length];
        const sale = 250 * (2 + ((id * 37) % 60));
        const stockLevels = [0, 3, 12, 40, 5, 120, 27, 2, 64];
        products.push({
          id,
          stock_id: 1000 + id,
          productName: `${base} ${brand.name} ${size}`,
          productCode: ean13(`62${String(10000000 + id * 7919).slice(-8)}${String(cat.id).padStart(2, '0')}`),
          category_id: cat.id,
          brand_id: brand.id,
          productSalePrice: sale,
          // Some products have no wholesale or dealer price: the counter falls back to the sale price.
          productWholeSalePrice: id % 4 === 0 ? 0 : sale - 250,
          productDealerPrice: id % 5 === 0 ? 0 : sale - 500 > 0 ? sale - 500 : sale,
          productPurchasePrice: Math.max(250, sale - 1000),
          productStock: stockLevels[id % stockLevels.length],
          photo: id % 3 === 0 ? null : `${ctx.baseUrl}/api/demo/pos-pictures/${id}.png`,
        });
        id++;
      }
    }
  }
  // Batches: a third of the products have none, a third one, a third several.
  const stocks = {};
  const warehouses = ['المستودع الرئيسي', 'مستودع جدة'];
  for (const p of products) {
    const kind = p.id % 3;
    const rows = [];
    const count = kind === 0 ? 0 : kind === 1 ? 1 : 2 + (p.id % 2);
    for (let i = 0; i < count; i++) {
      const month = String(((p.id + i * 4) % 12) + 1).padStart(2, '0');
      rows.push({
        id: p.id * 10 + i,
        product_id: p.id,
        batch_no: `B-${String(p.id).padStart(4, '0')}-${i + 1}`,
        productStock: Math.max(1, Math.round(p.productStock / (count || 1)) + i * 4),
        productSalePrice: p.productSalePrice + i * 250,
        productWholeSalePrice: p.productWholeSalePrice === 0 ? 0 : p.productWholeSalePrice + i * 250,
        productDealerPrice: p.productDealerPrice + i * 250,
        productPurchasePrice: p.productPurchasePrice + i * 100,
        warehouse: warehouses[i % warehouses.length],
        expire_date: `${2026 + (i % 2)}-${month}-28`,
      });
    }
    stocks[p.id] = rows;
    if (count === 0) p.stock_id = null;
  }
  const customerNames = [
    ['أحمد الساعدي', '07701234567'], ['زينب الموسوي', '07812345678'], ['علي الحسيني', '07709876543'],
    ['فاطمة الجبوري', '07501112233'], ['محمد العبيدي', '07723344556'], ['مريم الكعبي', ''],
    ['حسين الربيعي', '07831239876'], ['نور الهدى التميمي', '07714567890'], ['عمر الدليمي', '07506789012'],
    ['سجاد الخفاجي', '07800011122'], ['رقية الشمري', '07745678123'], ['يوسف البياتي', '07519876501'],
    ['هدى الزبيدي', '07727654321'], ['كرار العزاوي', '07833456789'], ['آمنة الطائي', ''],
    ['مصطفى الفتلاوي', '07708765432'], ['شهد الجنابي', '07512340987'], ['عباس المالكي', '07824681357'],
    ['سارة الحمداني', '07736925814'], ['حيدر اللامي', '07501472583'],
  ];
  const customers = customerNames.map(([name, phone], i) => ({ id: 100 + i, name, phone, type: 'Customer' }));
  const paymentTypes = [
    { id: 1, name: 'نقد' },
    { id: 2, name: 'بطاقة' },
    { id: 3, name: 'تحويل بنكي' },
    { id: 4, name: 'آجل' },
  ];
  const vats = [
    { id: 1, name: 'ضريبة القيمة المضافة', rate: 15 },
    { id: 2, name: 'ضريبة مخفضة', rate: 5 },
  ];
  const shippingCompanies = [
    { id: 1, name: 'شركة السريع للتوصيل', cost: 5000.0, phone: '07700001111' },
    { id: 2, name: 'توصيل المدينة', cost: 3000, phone: '07800002222' },
    { id: 3, name: 'البرق إكسبرس', cost: 7500.5, phone: '07500003333' },
  ];
  const drivers = [
    { id: 1, name: 'كاظم جواد', phone: '07711112222' },
    { id: 2, name: 'صادق عبد الله', phone: '07822223333' },
    { id: 3, name: 'ليث ناصر', phone: '' },
  ];
  return { categories, brands, products, stocks, customers, paymentTypes, vats, shippingCompanies, drivers,
    sales: [], nextSaleId: 1, nextInvoice: 1 };
}

// ---- routes

module.exports = (router, ctx) => {
  const pos = seedPos(ctx);
  ctx.db.pos = pos;
  const norm = normaliser(ctx);
  const pictures = new Map();

  const num = (v) => {
    if (typeof v === 'number' && Number.isFinite(v)) return v;
    if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
    return 0;
  };
  const round2 = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
  const invoiceNo = (n) => `INV-${String(n).padStart(5, '0')}`;
  const today = () => {
    const d = new Date();
    const p = (x) => String(x).padStart(2, '0');
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
  };
  const person = (rec) => (rec ? { name: rec.name, phone: rec.phone || null } : null);

  router.get('/demo/pos-pictures/:id.png', (req, res) => {
    const id = Number(req.params.id);
    if (!Number.isInteger(id) || id < 1 || id > 100000) return res.status(404).end();
    if (!pictures.has(id)) pictures.set(id, productPng(id));
    res.set('Content-Type', 'image/png').set('Cache-Control', 'max-age=3600').send(pictures.get(id));
  });

  router.get('/v1/store/pos/config', ctx.requireAuth, (req, res) => {
    ctx.ok(res, {
      customers: pos.customers.map(({ id, name, phone }) => ({ id, name, phone })),
      payment_types: pos.paymentTypes,
      vats: pos.vats,
      shipping_companies: pos.shippingCompanies,
      drivers: pos.drivers,
      categories: pos.categories,
      brands: pos.brands,
      products: pos.products,
      invoice_no: invoiceNo(pos.nextInvoice),
      today: today(),
    });
  });

  // One product's batches are answered by the stock module (routes/stock.js).

  // Saves a sale as the server would; { fail: [status, message, extra] } when it is refused.
  const createSale = (b, userId) => {
    const items = Array.isArray(b.items) ? b.items : [];
    if (items.length === 0) return { fail: [422, 'يجب إضافة منتج واحد على الأقل', { errors: { items: ['السلة فارغة'] } }] };
    const payment = pos.paymentTypes.find((p) => p.id === b.payment_type_id);
    if (!payment) return { fail: [422, 'طريقة الدفع غير صالحة', { errors: { payment_type_id: ['مطلوب'] } }] };
    const party = b.party_id == null ? null : pos.customers.find((c) => c.id === b.party_id);
    if (b.party_id != null && !party) return { fail: [422, 'العميل غير موجود'] };
    const lines = [];
    for (const it of items) {
      const product = pos.products.find((p) => p.id === it.product_id);
      if (!product) return { fail: [422, 'منتج غير موجود في الفاتورة'] };
      const batch = (pos.stocks[product.id] || []).find((s) => s.id === it.stock_id) || null;
      const qty = num(it.qty);
      const price = norm.money(num(it.price));
      if (!(qty > 0)) return { fail: [422, 'الكمية يجب أن تكون أكبر من صفر'] };
      lines.push({ product, batch, qty, price, purchase: num(it.purchase_price) });
    }
    const vat = b.vat_id == null ? null : pos.vats.find((v) => v.id === b.vat_id) || null;
    const typed = num(b.discountAmount);
    const { subtotal, vat: vatAmount, discount, shipping, total, lineTotals } = norm.figures({
      lines, rate: vat ? vat.rate : 0, discount: typed, percent: b.discount_type === 'percent', shipping: num(b.shipping_charge) });
    const received = norm.money(num(b.receive_amount));
    const due = total > received ? round2(total - received) : 0;
    const change = received > total ? round2(received - total) : 0;
    const company = b.shipping_company_id == null ? null : pos.shippingCompanies.find((c) => c.id === b.shipping_company_id) || null;
    const driver = b.driver_id == null ? null : pos.drivers.find((d) => d.id === b.driver_id) || null;

    for (const l of lines) {
      l.product.productStock = Math.max(0, l.product.productStock - l.qty);
      if (l.batch) l.batch.productStock = Math.max(0, l.batch.productStock - l.qty);
    }
    const id = pos.nextSaleId++;
    const number = typeof b.invoiceNumber === 'string' && b.invoiceNumber.trim() ? norm.text(b.invoiceNumber.trim()) : invoiceNo(pos.nextInvoice);
    pos.nextInvoice++;
    const sale = {
      id,
      invoiceNumber: number,
      saleDate: typeof b.saleDate === 'string' && b.saleDate ? b.saleDate : today(),
      party_id: party ? party.id : null,
      customer_name: norm.text(typeof b.customer_name === 'string' ? b.customer_name : party ? party.name : null),
      customer_phone: norm.phone(typeof b.customer_phone === 'string' ? b.customer_phone : party ? party.phone || null : null),
      payment_type: payment.name,
      subtotal,
      vat_amount: vatAmount,
      discountAmount: discount,
      shipping_charge: company || shipping ? shipping : null,
      totalAmount: total,
      paidAmount: round2(Math.min(received, Math.max(total, 0))),
      dueAmount: due,
      change_amount: change,
      note: typeof b.note === 'string' ? norm.text(b.note) : null,
      shipping_company: person(company),
      driver: person(driver),
      items: lines.map((l, i) => ({
        name: l.product.productName,
        code: l.product.productCode,
        qty: l.qty,
        price: l.price,
        total: lineTotals[i],
        batch_no: l.batch ? l.batch.batch_no : null,
        warehouse: l.batch ? l.batch.warehouse : null,
        expire_date: l.batch ? l.batch.expire_date : null,
      })),
      created_by: userId,
    };
    pos.sales.push(sale);
    return { sale };
  };

  router.post('/v1/store/pos/sales', ctx.requireAuth, (req, res) => {
    const r = createSale(req.body && typeof req.body === 'object' ? req.body : {}, req.user.id);
    if (r.fail) return ctx.fail(res, ...r.fail);
    return ctx.ok(res, { sale_id: r.sale.id, invoiceNumber: r.sale.invoiceNumber }, { message: 'تم حفظ الفاتورة بنجاح' });
  });

  // A few sales of the last days, so the details and print screens have something to open.
  const seedItems = (ids) => ids.map(([pid, qty]) => {
    const p = pos.products.find((x) => x.id === pid);
    const batch = (pos.stocks[pid] || [])[0];
    return { product_id: pid, stock_id: batch ? batch.id : p.stock_id, qty, price: p.productSalePrice, purchase_price: 0 };
  });
  const daysAgo = (n) => {
    const d = new Date(Date.now() - n * 86400000);
    const p2 = (x) => String(x).padStart(2, '0');
    return `${d.getFullYear()}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
  };
  createSale({ receive_amount: 100000, payment_type_id: 1, discountAmount: 500, discount_type: 'flat', shipping_charge: 0,
    saleDate: daysAgo(1), note: 'تغليف هدية', items: seedItems([[1, 2], [2, 1], [4, 3]]) }, 7);
  createSale({ party_id: 100, customer_name: 'أحمد الساعدي', customer_phone: '07701234567', receive_amount: 10000,
    vat_id: 1, payment_type_id: 4, discountAmount: 0, discount_type: 'flat', shipping_charge: 5000.0, saleDate: daysAgo(0),
    shipping_company_id: 1, driver_id: 1, items: seedItems([[5, 1], [8, 2]]) }, 7);


  router.get('/v1/store/pos/sales/:id', ctx.requireAuth, (req, res) => {
    if (!/^\d+$/.test(req.params.id)) return ctx.fail(res, 404, 'الفاتورة غير موجودة');
    const sale = pos.sales.find((s) => s.id === Number(req.params.id));
    if (!sale) return ctx.fail(res, 404, 'الفاتورة غير موجودة');
    const { party_id: _p, created_by: _c, ...record } = sale;
    ctx.ok(res, record);
  });
};
