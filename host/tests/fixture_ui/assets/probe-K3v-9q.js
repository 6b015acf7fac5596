// Marks the page as booted once it knows the stylesheet applied, then
// shows the text field's value as the page colour so a screenshot can read
// what the Edit keys did.
const colours = { '': '', abc: 'rgb(30, 60, 200)', abcabc: 'rgb(230, 140, 20)' };
const field = document.getElementById('field');
const show = () => {
  const colour = colours[field.value];
  document.body.style.background = colour === undefined ? 'rgb(200, 0, 200)' : colour;
};
// A module script may run before the stylesheet has arrived; "load" waits for it.
const boot = () => {
  if (getComputedStyle(document.body).backgroundColor !== 'rgb(200, 30, 30)') return;
  document.documentElement.classList.add('booted');
  if (localStorage.getItem('probe-started')) document.getElementById('runs').classList.add('seen-before');
  localStorage.setItem('probe-started', 'yes');
  field.addEventListener('input', show);
};
if (document.readyState === 'complete') boot();
else window.addEventListener('load', boot);
