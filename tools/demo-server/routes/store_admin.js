'use strict';
// Store administration: business settings and their option lists, plans and subscriptions,
// branch writes and the working-branch switch (the branch list itself is served with sign-in,
// auth.js, from db.branches), staff users, and the shop's advertisements, pages and questions.
// The working branch is the signed-in user's active_branch_id: the profile and every screen that
// reads it follow a switch made here.

const crypto = require('crypto');
const path = require('path');
const normaliser = require('../normalise');

const PICTURE_TYPES = { '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.gif': 'image/gif' };

module.exports = (router, ctx) => {
  const { db } = ctx;
  const norm = normaliser(ctx);

  const text = (v) => (v === undefined || v === null ? '' : String(v));
  const flag = (v) => (v === true || v === 1 || v === '1' || v === 'true' ? 1 : 0);
  const nextId = (rows) => rows.reduce((m, r) => Math.max(m, r.id), 0) + 1;
  const byId = (rows, id) => (/^\d+$/.test(String(id)) ? rows.find((r) => r.id === Number(id)) : undefined);
  const invalid = (res, field, message) => ctx.fail(res, 422, message, { errors: { [field]: [message] } });
  const notFound = (res, message) => ctx.fail(res, 404, message);
  const matches = (q, ...values) => {
    const term = text(q).trim().toLowerCase();
    return !term || values.some((v) => text(v).toLowerCase().includes(term));
  };

  // --- uploaded pictures --------------------------------------------------------------------------
  const uploads = new Map(); // file name -> { type, bytes }
  const storePicture = (req, field) => {
    const file = (req.files || []).find((f) => f.fieldname === field);
    if (!file) return null;
    const ext = path.extname(file.originalname || '').toLowerCase();
    const type = PICTURE_TYPES[ext];
    if (!type) return { error: 'يجب أن يكون الملف صورة.' };
    const name = `${crypto.randomBytes(8).toString('hex')}${ext}`;
    uploads.set(name, { type, bytes: file.buffer });
    return { url: `${ctx.baseUrl}/api/uploads/store/${name}` };
  };
  router.get('/uploads/store/:file', (req, res) => {
    const item = uploads.get(req.params.file);
    if (!item) return res.status(404).json({ message: 'Not Found' });
    return res.type(item.type).send(item.bytes);
  });

  // --- business settings --------------------------------------------------------------------------
  db.businessCategories = [
    { id: 1, name: 'مواد غذائية' },
    { id: 2, name: 'إلكترونيات' },
    { id: 3, name: 'ملابس وأزياء' },
    { id: 4, name: 'صيدلية' },
  ];
  db.businessDropdowns = {
    sale_rounding_options: [
      { id: 'none', name: 'بدون تقريب' },
      { id: 'round_up', name: 'تقريب للأعلى' },
      { id: 'round_down', name: 'تقريب للأسفل' },
      { id: 'nearest', name: 'لأقرب عدد صحيح' },
    ],
    invoice_sizes: [
      { id: '58mm', name: 'حراري 58 مم' },
      { id: '80mm', name: 'حراري 80 مم' },
      { id: 'a4', name: 'A4' },
    ],
    invoice_note_levels: [
      { id: 'none', name: 'بدون ملاحظة' },
      { id: 'top', name: 'أعلى الفاتورة' },
      { id: 'bottom', name: 'أسفل الفاتورة' },
    ],
  };
  db.businessSettings = {
    invoice_logo: ctx.staticUrl('store/logo.png'),
    sale_rounding_option: 'none',
    invoice_note_level: 'bottom',
    invoice_size: '80mm',
    invoice_note: 'البضاعة المباعة لا ترد ولا تستبدل بعد 7 أيام',
    gratitude_message: 'شكراً لتسوقكم معنا',
    vat_name: 'ضريبة القيمة المضافة',
    vat_no: '310123456700003',
  };
  for (const b of db.businesses) {
    if (b.business_category_id === undefined) b.business_category_id = 1;
    if (b.pictureUrl === undefined) b.pictureUrl = ctx.staticUrl('store/logo.png');
  }

  const businessOf = (req) => db.businesses.find((b) => b.id === req.user.business_id) || null;
  const businessView = (b) => ({
    id: b.id,
    companyName: b.name,
    address: b.address,
    phoneNumber: b.phone,
    business_category_id: b.business_category_id,
    pictureUrl: b.pictureUrl || '',
  });
  const currencyOf = () => (db.currencies || []).find((c) => c.id === 1) || null;

  router.get('/v1/store/business', ctx.requireAuth, (req, res) => {
    const b = businessOf(req);
    if (!b) return notFound(res, 'النشاط التجاري غير موجود');
    return ctx.ok(res, { business: businessView(b), settings: db.businessSettings, business_currency: currencyOf() });
  });

  router.get('/v1/store/business/dropdowns', ctx.requireAuth, (req, res) =>
    ctx.ok(res, { business_categories: db.businessCategories, ...db.businessDropdowns }),
  );

  router.post('/v1/store/business', ctx.requireAuth, (req, res) => {
    const b = businessOf(req);
    if (!b) return notFound(res, 'النشاط التجاري غير موجود');
    const body = req.body || {};
    const name = text(body.companyName).trim();
    if (!name) return invalid(res, 'companyName', 'اسم الشركة مطلوب');
    const rawCategory = body.business_category_id;
    let categoryId = null;
    if (rawCategory !== undefined && rawCategory !== null && text(rawCategory).trim() !== '') {
      const found = byId(db.businessCategories, text(rawCategory).trim());
      if (!found) return invalid(res, 'business_category_id', 'التصنيف المحدد غير موجود.');
      categoryId = found.id;
    }
    const logo = storePicture(req, 'pictureUrl');
    if (logo && logo.error) return invalid(res, 'pictureUrl', logo.error);
    const invoiceLogo = storePicture(req, 'invoice_logo');
    if (invoiceLogo && invoiceLogo.error) return invalid(res, 'invoice_logo', invoiceLogo.error);
    Object.assign(b, { name: norm.text(name), address: norm.text(text(body.address)), phone: norm.phone(text(body.phoneNumber)),
      business_category_id: categoryId });
    if (logo) b.pictureUrl = logo.url;
    const s = db.businessSettings;
    for (const key of ['sale_rounding_option', 'invoice_note_level']) s[key] = text(body[key]) || 'none';
    for (const key of ['invoice_note', 'gratitude_message', 'vat_name', 'vat_no', 'invoice_size']) s[key] = norm.text(text(body[key]));
    if (invoiceLogo) s.invoice_logo = invoiceLogo.url;
    return ctx.ok(res, { business: businessView(b), settings: s }, { message: 'تم حفظ الإعدادات بنجاح' });
  });

  // --- plans and subscriptions --------------------------------------------------------------------
  db.plans = [
    { id: 1, subscriptionName: 'الباقة الأساسية', subscriptionPrice: 99, offerPrice: null, duration: 30, allow_multibranch: 0 },
    { id: 2, subscriptionName: 'الباقة المتقدمة', subscriptionPrice: 249, offerPrice: 199, duration: 90, allow_multibranch: 1 },
    { id: 3, subscriptionName: 'الباقة السنوية للمؤسسات', subscriptionPrice: 899, offerPrice: 749.5, duration: 365, allow_multibranch: true },
  ];
  const day = (offset) => new Date(Date.now() + offset * 24 * 3600 * 1000).toISOString().slice(0, 10);
  db.subscribes = [
    { id: 1, plan: db.plans[0], price: 99, duration: 30, created_at: day(-400), expires_at: day(-370), is_expired: true, days_left: 0 },
    { id: 2, plan: db.plans[2], price: 749.5, duration: 365, allow_multibranch: 1, created_at: day(-35), expires_at: day(330), is_expired: false, days_left: 330 },
  ];
  router.get('/v1/store/plans', ctx.requireAuth, (req, res) => ctx.ok(res, db.plans));
  router.get('/v1/store/subscribes', ctx.requireAuth, (req, res) => ctx.ok(res, db.subscribes));

  // --- branches -----------------------------------------------------------------------------------
  const openings = [25000, 12000, 8000, 0];
  const remaining = [184250.75, 45310.5, 21890, 0];
  db.branches.forEach((b, i) => {
    if (b.branchOpeningBalance === undefined) b.branchOpeningBalance = openings[i % openings.length];
    if (b.branchRemainingBalance === undefined) b.branchRemainingBalance = remaining[i % remaining.length];
  });
  const branchesOf = (req) => db.branches.filter((b) => b.business_id === req.user.business_id);

  const applyBranch = (record, body) => {
    const name = text(body.name).trim();
    if (!name) return { field: 'name', message: 'اسم الفرع مطلوب' };
    const opening = text(body.branchOpeningBalance).trim();
    if (opening && !Number.isFinite(Number(opening))) return { field: 'branchOpeningBalance', message: 'الرصيد الافتتاحي يجب أن يكون رقماً' };
    Object.assign(record, {
      name: norm.text(name),
      phone: norm.phone(text(body.phone)),
      email: norm.email(text(body.email)),
      address: norm.text(text(body.address)),
      branchOpeningBalance: norm.money(opening ? Number(opening) : 0),
      status: flag(body.status),
    });
    return null;
  };

  router.post('/v1/store/branches/switch', ctx.requireAuth, (req, res) => {
    const raw = text((req.body || {}).branch_id).trim();
    const branch = byId(branchesOf(req), raw);
    if (!branch) return invalid(res, 'branch_id', 'الفرع المحدد غير موجود.');
    req.user.active_branch_id = branch.id;
    return ctx.ok(res, { active_branch_id: branch.id, active_branch: branch }, { message: 'تم تبديل الفرع' });
  });

  router.post('/v1/store/branches', ctx.requireAuth, (req, res) => {
    const record = { id: nextId(db.branches), business_id: req.user.business_id, is_main: 0, branchRemainingBalance: 0 };
    const problem = applyBranch(record, req.body || {});
    if (problem) return invalid(res, problem.field, problem.message);
    record.branchRemainingBalance = record.branchOpeningBalance;
    db.branches.push(record);
    return ctx.ok(res, record, { message: 'تم إضافة الفرع بنجاح' });
  });

  router.put('/v1/store/branches/:id', ctx.requireAuth, (req, res) => {
    const record = byId(branchesOf(req), req.params.id);
    if (!record) return notFound(res, 'الفرع غير موجود');
    const problem = applyBranch(record, req.body || {});
    if (problem) return invalid(res, problem.field, problem.message);
    return ctx.ok(res, record, { message: 'تم تحديث الفرع بنجاح' });
  });

  router.delete('/v1/store/branches/:id', ctx.requireAuth, (req, res) => {
    const record = byId(branchesOf(req), req.params.id);
    if (!record) return notFound(res, 'الفرع غير موجود');
    if (record.is_main) return ctx.ok(res, null, { status: false, message: 'لا يمكن حذف الفرع الرئيسي' });
    db.branches.splice(db.branches.indexOf(record), 1);
    // Whoever worked in the deleted branch falls back to the general view.
    for (const u of db.users) if (u.active_branch_id === record.id) u.active_branch_id = null;
    for (const s of db.staffUsers) if (s.branch_id === record.id) s.branch_id = null;
    return ctx.ok(res, null, { message: 'تم حذف الفرع' });
  });

  // --- staff users --------------------------------------------------------------------------------
  db.staffUsers = [
    { id: 1, name: 'أحمد الشمري', email: 'ahmed@kestrova.test', branch_id: 1, visibility: 1 },
    { id: 2, name: 'منى القحطاني', email: 'mona@kestrova.test', branch_id: 2, visibility: 1 },
    { id: 3, name: 'يوسف الغامدي', email: 'yousef@kestrova.test', branch_id: null, visibility: 0 },
    { id: 4, name: 'ليلى الحربي', email: 'layla@kestrova.test', branch_id: 3, visibility: 1 },
  ].map((u) => ({ ...u, business_id: 1, password_hash: ctx.hashPassword('staff1234') }));

  const staffView = (u) => {
    const branch = u.branch_id == null ? null : db.branches.find((b) => b.id === u.branch_id) || null;
    return {
      id: u.id,
      name: u.name,
      email: u.email,
      branch_id: u.branch_id,
      branch: branch ? { id: branch.id, name: branch.name } : null,
      visibility: u.visibility,
    };
  };
  const staffOf = (req) => db.staffUsers.filter((u) => u.business_id === req.user.business_id);

  const applyStaff = (req, record, creating) => {
    const body = req.body || {};
    const name = text(body.name).trim();
    const email = text(body.email).trim();
    const password = text(body.password);
    const errors = {};
    if (!name) errors.name = ['اسم الموظف مطلوب'];
    if (!email) errors.email = ['البريد الإلكتروني مطلوب'];
    else if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) errors.email = ['يجب أن يكون البريد الإلكتروني عنوانًا صحيحًا.'];
    else if (db.staffUsers.some((u) => u !== record && u.email.toLowerCase() === email.toLowerCase()) ||
             db.users.some((u) => u.email.toLowerCase() === email.toLowerCase()))
      errors.email = ['البريد الإلكتروني مستخدم من قبل.'];
    if (creating && !password) errors.password = ['كلمة المرور مطلوبة'];
    else if (password && password.length < 6) errors.password = ['كلمة المرور يجب ألا تقل عن 6 أحرف'];
    let branchId = null;
    if (body.branch_id !== undefined && body.branch_id !== null && text(body.branch_id) !== '') {
      const branch = byId(branchesOf(req), text(body.branch_id));
      if (!branch) errors.branch_id = ['الفرع المحدد غير موجود.'];
      else branchId = branch.id;
    }
    if (Object.keys(errors).length) return errors;
    Object.assign(record, { name: norm.text(name), email: norm.email(email), branch_id: branchId, visibility: body.visibility === undefined ? 1 : flag(body.visibility) });
    if (password) record.password_hash = ctx.hashPassword(password);
    return null;
  };
  const refuse = (res, errors) => ctx.fail(res, 422, Object.values(errors)[0][0], { errors });

  router.get('/v1/store/staff-users', ctx.requireAuth, (req, res) =>
    ctx.ok(res, staffOf(req).filter((u) => matches(req.query.q, u.name, u.email)).map(staffView)),
  );

  router.post('/v1/store/staff-users', ctx.requireAuth, (req, res) => {
    const record = { id: nextId(db.staffUsers), business_id: req.user.business_id };
    const errors = applyStaff(req, record, true);
    if (errors) return refuse(res, errors);
    db.staffUsers.push(record);
    return ctx.ok(res, staffView(record), { message: 'تمت إضافة الموظف' });
  });

  router.put('/v1/store/staff-users/:id', ctx.requireAuth, (req, res) => {
    const record = byId(staffOf(req), req.params.id);
    if (!record) return notFound(res, 'الموظف غير موجود');
    const errors = applyStaff(req, record, false);
    if (errors) return refuse(res, errors);
    return ctx.ok(res, staffView(record), { message: 'تم تحديث بيانات الموظف' });
  });

  router.delete('/v1/store/staff-users/:id', ctx.requireAuth, (req, res) => {
    const record = byId(staffOf(req), req.params.id);
    if (!record) return notFound(res, 'الموظف غير موجود');
    db.staffUsers.splice(db.staffUsers.indexOf(record), 1);
    return ctx.ok(res, null, { message: 'تم حذف الموظف' });
  });

  // --- advertisements -----------------------------------------------------------------------------
  const POSITIONS = ['top', 'middle', 'bottom'];
  db.ads = [
    { id: 1, title: 'تخفيضات نهاية الموسم حتى 50%', description: 'على جميع المنتجات الغذائية المختارة', link: 'https://shop.kestrova.test/offers', position: 'top', status: true, image: ctx.staticUrl('banners/season-offers.png') },
    { id: 2, title: 'توصيل مجاني للطلبات فوق 200 ريال', description: '', link: '', position: 'middle', status: true, image: ctx.staticUrl('banners/fast-delivery.png') },
    { id: 3, title: 'وصل حديثاً: تشكيلة التمور الفاخرة', description: 'تمور سكري ومجدول من أجود المزارع', link: '', position: 'bottom', status: false, image: ctx.staticUrl('banners/new-arrivals.png') },
  ];
  const applyAd = (req, record) => {
    const body = req.body || {};
    const title = text(body.title);
    if (!title.trim()) return { field: 'title', message: 'عنوان الإعلان مطلوب' };
    const position = text(body.position) || 'top';
    if (!POSITIONS.includes(position)) return { field: 'position', message: 'موقع الإعلان غير صحيح' };
    const image = storePicture(req, 'image');
    if (image && image.error) return { field: 'image', message: image.error };
    Object.assign(record, { title: norm.text(title), description: norm.text(text(body.description)), link: norm.text(text(body.link)),
      position, status: flag(body.status) === 1 });
    if (image) record.image = image.url;
    return null;
  };
  router.get('/v1/store/ads', ctx.requireAuth, (req, res) => ctx.ok(res, db.ads.filter((a) => matches(req.query.q, a.title))));
  router.post('/v1/store/ads', ctx.requireAuth, (req, res) => {
    const record = { id: nextId(db.ads), image: null };
    const problem = applyAd(req, record);
    if (problem) return invalid(res, problem.field, problem.message);
    db.ads.push(record);
    return ctx.ok(res, record, { message: 'تمت إضافة الإعلان' });
  });
  router.put('/v1/store/ads/:id', ctx.requireAuth, (req, res) => {
    const record = byId(db.ads, req.params.id);
    if (!record) return notFound(res, 'الإعلان غير موجود');
    const problem = applyAd(req, record);
    if (problem) return invalid(res, problem.field, problem.message);
    return ctx.ok(res, record, { message: 'تم تعديل الإعلان' });
  });

  // --- store pages --------------------------------------------------------------------------------
  db.pages = [
    { id: 1, title: 'من نحن', slug: 'about-us', content: '<h2>من نحن</h2><p>متجر كستروفا يقدّم <b>أجود المنتجات</b> منذ 2015.</p><ul><li>جودة مضمونة</li><li>توصيل سريع</li></ul><p>تواصل معنا عبر <a href="https://kestrova.test/contact">صفحة التواصل</a>.</p>', is_active: 1, show_in_product: 0 },
    { id: 2, title: 'سياسة الاسترجاع', slug: 'return-policy', content: '<h3>الاسترجاع خلال 7 أيام</h3><ol><li>احتفظ بالفاتورة</li><li>أعد المنتج بحالته الأصلية</li></ol>', is_active: true, show_in_product: 1 },
    { id: 3, title: 'الشحن والتوصيل', slug: 'shipping', content: '<p>نوصل إلى جميع مدن المملكة خلال <b>2-5 أيام عمل</b>.</p>', is_active: 0, show_in_product: 0 },
  ];
  const applyPage = (body, record) => {
    const title = norm.text(text(body.title).trim());
    if (!title) return { title: ['عنوان الصفحة مطلوب'] };
    // An empty slug is made from the title.
    const slug = norm.text(text(body.slug).trim()) || title.replace(/ /g, '-').toLowerCase();
    if (db.pages.some((p) => p !== record && p.slug === slug)) return { slug: ['الرابط المخصص مستخدم من قبل.'] };
    Object.assign(record, { title, slug, content: norm.text(text(body.content)), is_active: flag(body.is_active), show_in_product: flag(body.show_in_product) });
    return null;
  };
  router.get('/v1/store/pages', ctx.requireAuth, (req, res) =>
    ctx.ok(res, db.pages.filter((p) => matches(req.query.q, p.title, p.slug))),
  );
  router.post('/v1/store/pages', ctx.requireAuth, (req, res) => {
    const record = { id: nextId(db.pages) };
    const errors = applyPage(req.body || {}, record);
    if (errors) return refuse(res, errors);
    db.pages.push(record);
    return ctx.ok(res, record, { message: 'تمت إضافة الصفحة' });
  });
  router.put('/v1/store/pages/:id', ctx.requireAuth, (req, res) => {
    const record = byId(db.pages, req.params.id);
    if (!record) return notFound(res, 'الصفحة غير موجودة');
    const errors = applyPage(req.body || {}, record);
    if (errors) return refuse(res, errors);
    return ctx.ok(res, record, { message: 'تم تحديث الصفحة' });
  });

  // --- questions ----------------------------------------------------------------------------------
  db.faqs = [
    { id: 1, question: 'ما هي طرق الدفع المتاحة؟', answer: '<p>نقبل <b>الدفع عند الاستلام</b> وبطاقات مدى والبطاقات الائتمانية.</p>', status: 1 },
    { id: 2, question: 'كم تستغرق مدة التوصيل؟', answer: '<p>من يومين إلى خمسة أيام عمل.</p><p>التوصيل داخل المدينة في نفس اليوم للطلبات قبل الساعة 12 ظهراً.</p>', status: true },
    { id: 3, question: 'هل يمكنني إرجاع المنتج؟', answer: '<ul><li>نعم خلال 7 أيام</li><li>مع الاحتفاظ بالفاتورة</li></ul>', status: 0 },
  ];
  const applyFaq = (body, record) => {
    const question = text(body.question).trim();
    if (!question) return { question: ['السؤال مطلوب'] };
    Object.assign(record, { question: norm.text(question), answer: norm.text(text(body.answer)), status: flag(body.status) });
    return null;
  };
  router.get('/v1/store/faqs', ctx.requireAuth, (req, res) =>
    ctx.ok(res, db.faqs.filter((f) => matches(req.query.q, f.question, f.answer))),
  );
  router.post('/v1/store/faqs', ctx.requireAuth, (req, res) => {
    const record = { id: nextId(db.faqs) };
    const errors = applyFaq(req.body || {}, record);
    if (errors) return refuse(res, errors);
    db.faqs.push(record);
    return ctx.ok(res, record, { message: 'تمت الإضافة بنجاح' });
  });
  router.put('/v1/store/faqs/:id', ctx.requireAuth, (req, res) => {
    const record = byId(db.faqs, req.params.id);
    if (!record) return notFound(res, 'السؤال غير موجود');
    const errors = applyFaq(req.body || {}, record);
    if (errors) return refuse(res, errors);
    return ctx.ok(res, record, { message: 'تم التحديث بنجاح' });
  });

  // --- switches and deletes of the shop's content ------------------------------------------------
  const contentLists = [
    ['/v1/store/ads', () => db.ads, 'status', 'الإعلان غير موجود', (v) => !(v === true)],
    ['/v1/store/pages', () => db.pages, 'is_active', 'الصفحة غير موجودة', (v) => (flag(v) ? 0 : 1)],
    ['/v1/store/faqs', () => db.faqs, 'status', 'السؤال غير موجود', (v) => (flag(v) ? 0 : 1)],
  ];
  for (const [base, list, key, missing, next] of contentLists) {
    router.patch(`${base}/:id/toggle`, ctx.requireAuth, (req, res) => {
      const record = byId(list(), req.params.id);
      if (!record) return notFound(res, missing);
      record[key] = next(record[key]);
      return ctx.ok(res, record, { message: 'تم تحديث الحالة' });
    });
    router.delete(`${base}/:id`, ctx.requireAuth, (req, res) => {
      const rows = list();
      const record = byId(rows, req.params.id);
      if (!record) return notFound(res, missing);
      rows.splice(rows.indexOf(record), 1);
      return ctx.ok(res, null, { message: 'تم الحذف' });
    });
  }
};
