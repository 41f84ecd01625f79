(function() {
  const query = window.matchMedia('(prefers-color-scheme: dark)');
  const getPreferredTheme = function() { return query.matches ? 'dark' : 'light'; };
  const setTheme = function(theme) { document.documentElement.setAttribute('data-bs-theme', theme); };
  setTheme(getPreferredTheme());
  query.addEventListener('change', function() { setTheme(getPreferredTheme()); });
})();
