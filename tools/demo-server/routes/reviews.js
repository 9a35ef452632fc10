'use strict';
// Product reviews of the online shop: list with a search, approve/pending switch, delete.

module.exports = (router, ctx) => {
  const { db } = ctx;
  db.reviews = [
    { id: 1, user: { name: 'أحمد الشمري' }, product: { name: 'عسل سدر جبلي 500 غ' }, rating: 5, comment: 'عسل أصلي وطعمه رائع، التغليف ممتاز والتوصيل سريع.', approved: 1 },
    { id: 2, user: { name: 'نورة القحطاني' }, product: { name: 'قهوة عربية فاخرة 500 غ' }, rating: 4, comment: 'القهوة ممتازة لكن أتمنى توفر حجم أكبر.', approved: 0 },
    { id: 3, user: { name: 'خالد الدوسري' }, product: { name: 'تمر سكري مفتل 1 كغ' }, rating: 3, comment: 'جيد، بعض الحبات كانت جافة قليلاً.', approved: 0 },
    { id: 4, user: null, product: { name: 'زيت زيتون بكر ممتاز 1 لتر' }, rating: 5, comment: '', approved: 1 },
    { id: 5, user: { name: 'ريم الحربي' }, product: null, rating: 2, comment: 'تأخر الطلب ثلاثة أيام عن الموعد.', approved: 0 },
  ];

  const find = (req) => db.reviews.find((r) => String(r.id) === String(req.params.id));

  router.get('/v1/store/reviews', ctx.requireAuth, (req, res) => {
    const q = String(req.query.q || '').trim().toLowerCase();
    const rows = db.reviews.filter((r) => {
      if (!q) return true;
      return [r.user && r.user.name, r.product && r.product.name, r.comment]
        .some((t) => String(t || '').toLowerCase().includes(q));
    });
    ctx.ok(res, rows);
  });

  router.patch('/v1/store/reviews/:id/toggle', ctx.requireAuth, (req, res) => {
    const review = find(req);
    if (!review) return ctx.fail(res, 404, 'التقييم غير موجود');
    review.approved = review.approved === 1 || review.approved === true ? 0 : 1;
    return ctx.ok(res, review, { message: 'تم تحديث الحالة' });
  });

  router.delete('/v1/store/reviews/:id', ctx.requireAuth, (req, res) => {
    const review = find(req);
    if (!review) return ctx.fail(res, 404, 'التقييم غير موجود');
    db.reviews = db.reviews.filter((r) => r !== review);
    return ctx.ok(res, null, { message: 'تم الحذف' });
  });
};
