// The statements of one launch held to xAPI (xapi-validation) and to the
// cmi5 profile's rules for an assignable unit: what is wrong, as sentences
// (none: all is well).
'use strict';
const validate = require('xapi-validation').default;
const { SESSION, CMI5 } = require('./lms');

const VERB = 'http://adlnet.gov/expapi/verbs/';
const DEFINED = ['launched', 'initialized', 'completed', 'passed', 'failed', 'abandoned', 'waived', 'terminated', 'satisfied'];
const verbOf = (s) => s.verb.id.replace(VERB, '');
const categories = (s) => ((s.context && s.context.contextActivities && s.context.contextActivities.category) || []).map((c) => c.id);

// `statements` in the order the store took them; `launch` as the platform
// made it; `au` the unit's activity id.
function cmi5Problems(statements, launch, au) {
  const problems = [];
  const wrong = (s, what) => problems.push(`${verbOf(s)} ${s.object.id}: ${what}`);
  for (const s of statements) {
    // What the store added is not the statement as sent.
    const sent = { ...s };
    for (const added of ['stored', 'authority', 'version']) delete sent[added];
    for (const w of validate(sent)) wrong(s, `not valid xAPI at ${w.path.join('.')} (${w.data})`);
    if (JSON.stringify({ ...s.actor, objectType: 'Agent' }) !== JSON.stringify({ ...launch.actor, objectType: 'Agent' })) {
      wrong(s, `by ${JSON.stringify(s.actor)}, not the launch's learner`);
    }
    if (!s.context || s.context.registration !== launch.registration) wrong(s, 'not in the launch\'s registration');
    if (!s.context || !s.context.extensions || s.context.extensions[SESSION] !== launch.sessionId) wrong(s, 'without the launch\'s session id');
    const group = s.context && s.context.contextActivities && s.context.contextActivities.grouping;
    if (!group || !group.some((g) => g.id === au)) wrong(s, 'without the context template\'s grouping');
    const defined = s.object.id === au && DEFINED.includes(verbOf(s));
    const cmi5 = categories(s).includes(`${CMI5}context/categories/cmi5`);
    if (defined && !cmi5) wrong(s, 'a cmi5 defined statement without the cmi5 category');
    if (!defined && cmi5) wrong(s, 'an allowed statement with the cmi5 category');
    if (defined && verbOf(s) !== 'passed' && verbOf(s) !== 'failed' && s.result && s.result.score) wrong(s, 'a score on a statement that may carry none');
    if (['completed', 'terminated'].includes(verbOf(s)) && !(s.result && /^PT[\d.]+S$/.test(s.result.duration || ''))) wrong(s, 'no duration');
    if (verbOf(s) === 'passed' || verbOf(s) === 'failed') {
      if (!s.result || s.result.success !== (verbOf(s) === 'passed') || !s.result.score) wrong(s, 'without its score and success');
      if (!categories(s).includes(`${CMI5}context/categories/moveon`)) wrong(s, `${verbOf(s)} without the moveon category`);
      if (launch.masteryScore !== undefined && s.context.extensions[`${CMI5}context/extensions/masteryscore`] !== launch.masteryScore) {
        wrong(s, 'without the mastery score it was judged by');
      }
      if (launch.masteryScore !== undefined && (s.result.score.scaled >= launch.masteryScore) !== (verbOf(s) === 'passed')) {
        wrong(s, `not what the mastery score ${launch.masteryScore} makes of ${s.result.score.scaled}`);
      }
    }
    if (verbOf(s) === 'completed') {
      if (!categories(s).includes(`${CMI5}context/categories/moveon`)) wrong(s, 'completed without the moveon category');
      if (!s.result || s.result.completion !== true) wrong(s, 'completed without completion true');
    }
  }
  const own = statements.filter((s) => verbOf(s) !== 'launched');
  const verbs = own.map(verbOf);
  if (statements.length && verbOf(statements[0]) !== 'launched') problems.push('the platform\'s launched is not first');
  if (verbs[0] !== 'initialized') problems.push(`the unit's first statement is ${verbs[0]}, not initialized`);
  if (verbs[verbs.length - 1] !== 'terminated') problems.push(`the unit's last statement is ${verbs[verbs.length - 1]}, not terminated`);
  for (const once of ['initialized', 'completed', 'passed', 'failed', 'terminated']) {
    const n = verbs.filter((v) => v === once).length;
    if (n > 1) problems.push(`${n} ${once} statements in one session`);
  }
  for (let i = 1; i < statements.length; ++i) {
    if (Date.parse(statements[i].timestamp) < Date.parse(statements[i - 1].timestamp)) problems.push(`${verbOf(statements[i])} is stored after a later statement`);
  }
  return problems;
}

module.exports = { cmi5Problems, verbOf, VERB };
