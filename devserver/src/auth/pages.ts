// Server-rendered pages of the authentication server: sign-in form, error page,
// development mailbox. Every dynamic value is escaped.

export function esc(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c] as string);
}

const STYLE = `
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;
 font:15px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#1f2330;
 background:linear-gradient(135deg,#eef0ff 0%,#f7f3ff 50%,#eaf6f5 100%)}
main{width:100%;max-width:400px;margin:24px;background:#fff;border-radius:16px;
 box-shadow:0 12px 40px rgba(40,30,90,.12);padding:36px 32px}
.brand{display:flex;align-items:center;gap:10px;font-weight:700;font-size:18px;color:#4b3fc9;margin-bottom:20px}
.brand span{display:inline-flex;width:34px;height:34px;border-radius:10px;background:#5b4ee6;color:#fff;
 align-items:center;justify-content:center;font-size:18px}
h1{font-size:22px;margin:0 0 4px}
p.sub{margin:0 0 24px;color:#646a7e}
label{display:block;font-weight:600;font-size:13px;margin:14px 0 6px}
input[type=text],input[type=password]{width:100%;padding:11px 12px;border:1px solid #d5d8e3;border-radius:10px;font:inherit}
input:focus{outline:2px solid #8a80ff;outline-offset:1px;border-color:#8a80ff}
button{width:100%;margin-top:22px;padding:12px;border:0;border-radius:10px;background:#5b4ee6;color:#fff;font:inherit;font-weight:600;cursor:pointer}
button:hover{background:#4b3fc9}
button.secondary{background:transparent;color:#646a7e;margin-top:8px}
button.secondary:hover{background:#f2f3f7}
.error{background:#fdecec;color:#a4262c;border:1px solid #f5c2c4;border-radius:10px;padding:10px 12px;margin-bottom:8px}
.muted{color:#646a7e;font-size:13px;margin-top:18px;text-align:center}
table{width:100%;border-collapse:collapse;font-size:14px}td,th{text-align:left;padding:8px;border-bottom:1px solid #eceef4;vertical-align:top}
code{background:#f2f3f7;padding:2px 6px;border-radius:6px;font-size:16px;letter-spacing:2px}
`;

function layout(title: string, body: string, wide = false): string {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>${esc(title)}</title><style>${STYLE}${wide ? 'main{max-width:900px}' : ''}</style></head>
<body><main><div class="brand"><span>T</span>Tavrix</div>${body}</main></body></html>`;
}

export function signInPage(o: { params: Record<string, string>; username?: string; error?: string }): string {
  const hidden = Object.entries(o.params)
    .map(([k, v]) => `<input type="hidden" name="${esc(k)}" value="${esc(v)}">`)
    .join('');
  return layout(
    'Sign in · Tavrix',
    `<h1>Sign in</h1><p class="sub">Use your Tavrix account to continue to the app.</p>
${o.error ? `<div class="error" role="alert">${esc(o.error)}</div>` : ''}
<form method="post" action="/oauth/authorize">${hidden}
<label for="username">Username or e-mail</label>
<input id="username" name="username" type="text" autocomplete="username" required autofocus value="${esc(o.username ?? '')}">
<label for="password">Password</label>
<input id="password" name="password" type="password" autocomplete="current-password" required>
<button type="submit" name="action" value="signin">Sign in</button>
<button type="submit" name="action" value="cancel" class="secondary" formnovalidate>Cancel</button>
</form>`,
  );
}

export function errorPage(title: string, message: string): string {
  return layout(
    title,
    `<h1>${esc(title)}</h1><div class="error" role="alert">${esc(message)}</div>
<p class="muted">Close this window and start the sign-in again from the app.</p>`,
  );
}

export function infoPage(title: string, text: string): string {
  return layout(title, `<h1>${esc(title)}</h1><p class="sub">${esc(text)}</p>`);
}

export function mailboxPage(rows: { to_email: string; subject: string; body: string; created_at: number }[]): string {
  const items = rows
    .map((r) => {
      const body = esc(r.body).replace(/\b(\d{6})\b/g, '<code>$1</code>');
      return `<tr><td>${esc(new Date(r.created_at).toISOString().replace('T', ' ').slice(0, 19))}</td><td>${esc(r.to_email)}</td><td><strong>${esc(r.subject)}</strong><br>${body}</td></tr>`;
    })
    .join('');
  return layout(
    'Development mailbox · Tavrix',
    `<h1>Development mailbox</h1><p class="sub">Messages the development server would have e-mailed, newest first.</p>
${rows.length ? `<table><thead><tr><th>Sent</th><th>To</th><th>Message</th></tr></thead><tbody>${items}</tbody></table>` : '<p>No messages yet.</p>'}`,
    true,
  );
}
