'use strict';
// Sign-in, token refresh, sign-out, the signed-in user's profile and the active branch.

module.exports = (router, ctx) => {
  const { db } = ctx;

  const asText = (v) => (v === undefined || v === null ? '' : String(v));
  const businessOf = (user) => db.businesses.find((b) => b.id === user.business_id) || null;
  const branchesOf = (businessId) => db.branches.filter((b) => b.business_id === businessId);
  const activeBranch = (user) =>
    user.active_branch_id == null ? null : branchesOf(user.business_id).find((b) => b.id === user.active_branch_id) || null;

  const publicUser = (user) => ({
    id: user.id,
    business_id: user.business_id,
    name: user.name,
    email: user.email,
    phone: user.phone,
    role: user.role,
    image: user.image,
  });

  const profile = (user) => {
    const branch = activeBranch(user);
    return {
      ...publicUser(user),
      active_branch_id: branch ? branch.id : null,
      active_branch_name: branch ? branch.name : null,
      active_branch: branch,
    };
  };

  router.post('/v1/sign-in', (req, res) => {
    const body = req.body || {};
    const email = asText(body.email).trim();
    const password = asText(body.password);
    const errors = {};
    if (!email) errors.email = ['حقل البريد الإلكتروني مطلوب.'];
    else if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) errors.email = ['يجب أن يكون البريد الإلكتروني عنوانًا صحيحًا.'];
    if (!password) errors.password = ['حقل كلمة المرور مطلوب.'];
    if (Object.keys(errors).length) {
      return ctx.fail(res, 422, Object.values(errors)[0][0], { errors });
    }

    const user = db.users.find((u) => u.email.toLowerCase() === email.toLowerCase());
    if (!user || !ctx.checkPassword(password, user.password_hash)) {
      return ctx.fail(res, 401, 'البريد الإلكتروني أو كلمة المرور غير صحيحة');
    }
    const business = businessOf(user);
    return ctx.ok(
      res,
      {
        token: ctx.issueToken(user),
        token_type: 'Bearer',
        expires_in: ctx.tokenTtlSeconds,
        business_id: user.business_id,
        user: publicUser(user),
        business: business ? { id: business.id, name: business.name } : null,
      },
      { message: 'تم تسجيل الدخول بنجاح' },
    );
  });

  // Exchanges a token the server issued (expired or not) for a new one; the old one keeps working
  // for a short grace so that requests refused together can each refresh.
  router.post('/refresh-token', (req, res) => {
    const old = ctx.bearerToken(req);
    const user = old ? ctx.userForRefresh(old) : null;
    if (!user) return res.status(401).json({ message: 'Unauthenticated.' });
    const token = ctx.issueToken(user);
    ctx.revokeToken(old, ctx.rotationGraceMs);
    return res.status(200).json({ status: true, message: '', token, token_type: 'Bearer', expires_in: ctx.tokenTtlSeconds });
  });

  router.post('/v1/sign-out', ctx.requireAuth, (req, res) => {
    ctx.revokeToken(req.token);
    return ctx.ok(res, null, { message: 'تم تسجيل الخروج بنجاح' });
  });

  router.get('/v1/store/profile', ctx.requireAuth, (req, res) => ctx.ok(res, profile(req.user)));

  router.get('/v1/store/branches', ctx.requireAuth, (req, res) => ctx.ok(res, branchesOf(req.user.business_id)));

  router.post('/v1/store/profile/switch', ctx.requireAuth, (req, res) => {
    const raw = (req.body || {}).branch_id;
    let branchId = null;
    if (raw !== undefined && raw !== null) {
      const text = String(raw).trim();
      const branch = /^\d+$/.test(text) ? branchesOf(req.user.business_id).find((b) => b.id === Number(text)) : null;
      if (!branch) {
        const msg = 'الفرع المحدد غير موجود.';
        return ctx.fail(res, 422, msg, { errors: { branch_id: [msg] } });
      }
      branchId = branch.id;
    }
    req.user.active_branch_id = branchId;
    const p = profile(req.user);
    return ctx.ok(
      res,
      { active_branch_id: p.active_branch_id, active_branch: p.active_branch, user: publicUser(req.user) },
      { message: branchId === null ? 'تم الرجوع للوضع العام' : 'تم تبديل الفرع' },
    );
  });
};
